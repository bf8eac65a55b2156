// The peers of the VelquorFileMailer host: the same aiosmtpd sink and
// openssl s_server as the VelquorSMTP host's.
#include "smtp_host_support.cpp"
