// The peer of the VelquorFileMailer host: the aiosmtpd sink of the
// VelquorHTMLMailer host, the same functions.
#include "htmlmailer_host_support.cpp"
