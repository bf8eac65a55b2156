// radicale and xandikos for the VelquorCalDAV host.
#include "dav_host_peers.h"
