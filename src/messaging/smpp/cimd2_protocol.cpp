// CIMD2 protocol of the SMS gateway engine.
#include "messaging/smpp/sms_gateway_engine.h"

namespace velquor {

namespace {
constexpr const char* kCimd2Unavailable = "This feature is not supported for current protocol.";
}  // namespace

int SmsGatewayClientEngine::Cimd2Login() { return SetError(kSmppInvalidProtocol, kCimd2Unavailable); }
int SmsGatewayClientEngine::Cimd2Logout() { return kOk; }
int SmsGatewayClientEngine::Cimd2Alive() { return SetError(kSmppInvalidProtocol, kCimd2Unavailable); }
int SmsGatewayClientEngine::Cimd2HandleInput(const char*, int) { return kOk; }
int SmsGatewayClientEngine::SubmitCimd2(const char*, int, int, int) {
  return SetError(kSmppInvalidProtocol, kCimd2Unavailable);
}
int SmsGatewayClientEngine::SendCimd2Data(const char*, int) { return SetError(kSmppInvalidProtocol, kCimd2Unavailable); }
int SmsGatewayClientEngine::Cimd2Command(int, const char*, int, ByteString&) {
  return SetError(kSmppInvalidProtocol, kCimd2Unavailable);
}
int SmsGatewayClientEngine::Cimd2QueryMessage(const char*) { return SetError(kSmppInvalidProtocol, kCimd2Unavailable); }
int SmsGatewayClientEngine::Cimd2CancelMessage(const char*) { return SetError(kSmppInvalidProtocol, kCimd2Unavailable); }

}  // namespace velquor
