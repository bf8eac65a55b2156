// The peer of the VelquorFileMailer host: the same aiosmtpd sink as the
// VelquorHTMLMailer host's.
#include "htmlmailer_host_support.cpp"
