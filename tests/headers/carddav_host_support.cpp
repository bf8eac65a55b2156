// radicale for the VelquorCardDAV host.
#include "dav_host_peers.h"
