#!/bin/sh
# Plays the user's browser for the OAuth tests: opens the authorization URL
# given as its one argument with curl in the background (following the
# authorization server's redirect to the redirect URI) and returns at once,
# as a browser launcher does. The request is bounded by curl's time limit.
curl -s -L --max-time 15 -o /dev/null "$1" >/dev/null 2>&1 &
exit 0
