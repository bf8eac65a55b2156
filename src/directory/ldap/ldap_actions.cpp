// LDAP actions: connect and bind as needed, send the request, wait until
// the response handler has ended the action.
#include "directory/ldap/ldap_client_engine.h"
#include "foundation/core/result_codes.h"

namespace velquor {
namespace {

// Runs one numbered action at a time over the connection. PerformAction refuses a second action,
// binds first when there is no link, and hands over to RunAction, which sends the request and
// enters WaitForAction. That loop takes wait steps until CurrentAction drops to 0, then returns
// ActionError. A bind without a link goes through StartConnection, which may call PerformAction
// again for StartTLS, so CurrentAction is saved and restored around that call.
constexpr const char* kStartTlsOid = "1.3.6.1.4.1.1466.20037";
constexpr int32_t kStartTlsTimeout = 60;  // seconds, for an exchange with Timeout 0
constexpr int kLastAction = 15;

// The request each action sends.
int RequestOf(int action) {
  // Actions 12 to 14 travel as a search (3) and 15 as a modify (4), while CurrentAction keeps the
  // number the caller gave.
  if (action >= 12 && action <= 14) return kLdapSearch;
  if (action == 15) return kLdapModify;
  return action;
}

}  // namespace

int LdapClientEngine::PerformAction(int action) {
  ClearLastError();
  ResultDescription.Clear();
  // StartTLS passes although a bind is current, because StartConnection runs it inside that bind.
  // Action 0 passes so that a running action can be aborted.
  if (CurrentAction != 0 && action != 0 && action != kLdapStartTls) {
    return SetError(kLdapBusy, "Busy performing current action.");
  }
  if (IsConnected()) {
    if (action != 0) CurrentAction = action;
  } else if (action == kLdapBind || action == kLdapUnbind) {
    CurrentAction = action;
  } else if (action != 0 && action != kLdapStartTls && action <= kLastAction) {
    const int rc = PerformAction(kLdapBind);
    if (rc != kOk) {
      if (rc != kInterrupted) {
        CurrentAction = 0;
        Closing = 0;
      }
      return rc;
    }
    CurrentAction = action;
  }
  const int rc = RunAction(action);
  // An action sent without waiting (Timeout 0, or a search in single-result
  // mode) stays pending until its response ends it.
  if (rc != kOk) CurrentAction = 0;
  Closing = 0;
  return rc;
}

int LdapClientEngine::RunAction(int action) {
  StartDeadline();
  interruptRequest = false;
  ResultDescription.Clear();
  ResultCode = 0;
  ActionError = 0;
  if (action < 0 || action > kLastAction) return SetError(kLdapInvalidAction, "Invalid Action code");
  int rc = kOk;
  switch (action) {
    case 0:
      if (CurrentAction != 0) interruptRequest = true;
      // Cleared before the link goes down, so that a WaitForAction under way does not take the
      // lost link for a protocol error.
      CurrentAction = 0;
      Closing = 1;
      SetConnected(false);
      return kOk;
    case kLdapBind:
      if (!IsConnected()) {
        rc = StartConnection();
        if (rc != kOk) return rc;
        CurrentAction = kLdapBind;
      }
      // Empty credentials tell BuildBindCredentials that this is the first leg.
      SaslCredentials.Clear();
      gssStep_ = 0;
      rc = BuildBindCredentials();
      if (rc == kOk) rc = SendRequest(kLdapBind);
      break;
    case kLdapUnbind:
      if (!IsConnected()) {
        CurrentAction = 0;
        return kOk;
      }
      rc = SendRequest(kLdapUnbind);
      Closing = 1;
      SetConnected(false);
      CurrentAction = 0;
      return rc;
    case kLdapSearch:
      // A search that the host starts begins without a page cookie.
      PageCookie.Clear();
      rc = BuildPagedResultsControl();
      if (rc == kOk) rc = SendRequest(kLdapSearch);
      if (rc == kOk && SingleResultMode) {
        // The call returns before the search has ended; CurrentAction stays set, so another
        // request gets 334 until then.
        ProtocolClient::SetAcceptData(false);
        return kOk;
      }
      break;
    default:
      if (RequestOf(action) == kLdapSearch) {
        PageCookie.Clear();
        rc = BuildPagedResultsControl();
      }
      if (rc == kOk) rc = SendRequest(RequestOf(action));
      break;
  }
  if (rc != kOk) return rc;
  return WaitForAction();
}

void LdapClientEngine::StartResponseDeadline() { responseDeadline_ = StartDeadline(); }

bool LdapClientEngine::ResponseTimedOut() {
  if (responseDeadline_ == 0 || clockMs() <= responseDeadline_) return false;
  SetLastErrorText("Timeout.");
  return true;
}

int LdapClientEngine::WaitForAction() {
  if (GetTimeout() == 0) return kOk;  // responses arrive in later wait steps
  StartResponseDeadline();
  while (CurrentAction != 0) {
    // Tested after CurrentAction, so a response handled just before the link closed still ends the
    // action normally.
    if (!IsConnected()) return SetError(kLdapProtocolError, "Protocol error.");
    if (Wait(SelectWaitMillis, this) == 0 || ResponseTimedOut()) return kInterrupted;
  }
  return ActionError;
}

int LdapClientEngine::StartConnection() {
  const int mode = GetSslStartMode();
  // Automatic mode decides by port: 636 starts with TLS at once, while 389 falls through to a
  // plain connection that StartTLS then upgrades.
  if (mode == kSslStartImplicit || (mode == kSslStartAutomatic && RemotePort != 389)) {
    const int rc = SetTlsActive(true);
    return rc != kOk ? rc : Connect();
  }
  if (mode != kSslStartExplicit && mode != kSslStartAutomatic) {
    const int rc = SetTlsActive(false);
    return rc != kOk ? rc : Connect();
  }
  int rc = SetTlsActive(false);
  if (rc == kOk) rc = Connect();
  if (rc != kOk) return rc;
  const int32_t savedTimeout = GetTimeout();
  // With Timeout 0 WaitForAction would return before the StartTLS reply, so this exchange gets 60
  // seconds, or 60000 when the unit is milliseconds. The saved value is put back below on success
  // and failure alike.
  if (savedTimeout == 0) SetTimeout(TimeoutInMilliseconds ? kStartTlsTimeout * 1000 : kStartTlsTimeout, false);
  rc = ExtendedRequestName.Assign(kStartTlsOid);
  ExtendedRequestValue.Clear();
  const int32_t outer = CurrentAction;
  if (rc == kOk) rc = PerformAction(kLdapStartTls);
  CurrentAction = outer;
  if (rc == kLdapProtocolError) {
    rc = SetError(kLdapProtocolError, "Explicit SSL Failed. Protocol Error.");
  } else if (rc == kOk && ResultCode != 0) {
    // A server's refusal arrives as kOk with a nonzero ResultCode. Turning it into an error makes
    // RunAction return before the bind request is sent over the plain link.
    SetLastErrorText(ResultDescription.CStr());
    rc = kLdapProtocolError;
  } else if (rc == kOk) {
    rc = ConnectAndWait();
  }
  SetTimeout(savedTimeout, false);
  return rc;
}

}  // namespace velquor
