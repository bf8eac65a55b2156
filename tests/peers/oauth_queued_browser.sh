#!/bin/bash
# Plays a browser whose request is already waiting when the launcher returns:
# it asks the authorization URL (its one argument) for the redirect without
# following it, connects to the redirect URI on 127.0.0.1, sends the GET, and
# leaves a child holding the connection open (at most 5 s) as it returns.
location=$(curl -s --max-time 10 -o /dev/null -w '%{redirect_url}' "$1") || exit 1
rest=${location#http://localhost:}
port=${rest%%[/?]*}
query=${rest#"$port"}
target=/${query#/}
exec 3<>"/dev/tcp/127.0.0.1/$port" || exit 1
printf 'GET %s HTTP/1.1\r\nHost: localhost:%s\r\n\r\n' "$target" "$port" >&3
sleep 5 <&3 >/dev/null 2>&1 &
exit 0
