// The engine-independent part of the component object: error access, the
// "Config" method, internal methods, the end of every call, and the event
// side (argument packing, copy-back, handler errors, host hooks,
// PlatformRequest).
#include "foundation/frame/component_api.h"

#include <cstdio>
#include <cstring>

#include "foundation/core/memory.h"
#include "foundation/core/process_flags.h"
#include "foundation/strings/text_utils.h"

namespace velquor {

namespace {

// argv[0] of the second PlatformRequest call, which lets the host release a text.
constexpr int kPlatformRequestRelease = 2000;

constexpr char kFipsNotSupported[] = "FIPS mode is not supported on the current platform.";

void* IntSlot(int64_t v) { return reinterpret_cast<void*>(static_cast<intptr_t>(v)); }
int32_t SlotInt(void* p) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(p)); }

// True for a text that sets UseFIPSCompliantAPI: the name occurs in it, the
// text (leading white space skipped) begins with it, and it has an equals sign.
bool SetsFipsMode(const char* text) {
  static constexpr char kName[] = "usefipscompliantapi";
  if (FindNoCase(text, kName) == nullptr || std::strchr(text, '=') == nullptr) return false;
  while (IsSpace(static_cast<unsigned char>(*text))) ++text;
  return CompareNoCaseN(text, kName, static_cast<int>(sizeof(kName) - 1)) == 0;
}

}  // namespace

const char* MethodCall::Bytes(int i, int* length) const {
  const char* p = static_cast<const char*>(Pointer(i));
  int n = (p != nullptr && lens != nullptr && i >= 0 && i < argc) ? lens[i] : 0;
  if (length != nullptr) *length = n < 0 ? 0 : n;
  return p != nullptr ? p : "";
}

// ---- Construction and error access -----------------------------------------

void* ComponentApiBase::operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateBlock(size); }

void ComponentApiBase::operator delete(void* block, std::size_t size) noexcept {
  if (block != nullptr) FreeBlock(block, size);
}

ComponentApiBase::ComponentApiBase(VelquorSink sink, void* context, int stringRefCount, int propertyCount)
    : HostEventSink(sink, context), valueTable_(stringRefCount), answers_(propertyCount) {}

void ComponentApiBase::AttachEngine(ComponentBase* base, SocketLevelServices* socketLevel) {
  base_ = base;
  socketLevel_ = socketLevel;
  base_->eventInterface = this;
  base_->eventsReachHost = sink_ != nullptr;
  base_->hostEventSink = sink_ != nullptr ? this : nullptr;
  base_->productName.Assign(kProductName);
  base_->SetBuildNumber(kBuildNumber);
  base_->ResetErrorState();
}

int ComponentApiBase::SetLastErrorAndCode(int code, const char* text) {
  base_->lastErrorText.Assign(text != nullptr ? text : "");
  base_->lastErrorCode = code;
  return code;
}

int ComponentApiBase::SetEventErrorAndCode(int code, const char* text) {
  base_->eventErrorText.Assign(text != nullptr ? text : "");
  base_->eventErrorCode = code;
  return code;
}

// ---- Get, Set and Do ------------------------------------------------------

const char* ComponentApiBase::AnswerOutOfMemory(int* lengthOut) {
  base_->lastErrorCode = kOutOfMemory;
  base_->SetOutOfMemoryText(kOutOfMemory);
  if (lengthOut != nullptr) *lengthOut = 0;
  return "";
}

void ComponentApiBase::ClearCallState() {
  base_->eventErrorText.Clear();
  base_->eventErrorCode = 0;
  callFailed_ = false;
  firstFailureText_.Clear();
  firstFailureCode_ = 0;
}

void ComponentApiBase::NameRefusedNumber(int code, const char* property) {
  if (!base_->lastErrorText.IsEmpty()) return;
  if (code == kOutOfMemory) {
    base_->SetOutOfMemoryText(code);
  } else {
    base_->SetLastErrorText("The value is outside what ", property, " can hold.", "");
  }
}

int ComponentApiBase::FinishCall(int code) {
  if (socketLevel_ != nullptr) return StoreLastCode(socketLevel_->SetErrorText(code));
  return FinishWithoutSocketLevel(*base_, code);
}

int ComponentApiBase::RefuseShortCall(const char* method, int takes, int given) {
  char text[160];
  std::snprintf(text, sizeof text, "Too few arguments: %s takes %d, %d given.", method, takes, given);
  base_->lastErrorText.Assign(text);
  return FinishCall(kTooFewArguments);
}

int ComponentApiBase::DoConfig(MethodCall& call) {
  if (call.argc < 1) return RefuseShortCall("Config", 1, call.argc);
  const char* text = call.Text(0);
  if (CompareNoCase(text, "BuildInfo") == 0 || CompareNoCase(text, "MajorVersion") == 0) {
    int code = answer_.Assign(CompareNoCase(text, "BuildInfo") == 0 ? kBuildInfo : kMajorVersion);
    call.argc = 1;
    call.ReturnText(code == kOk ? answer_.Data() : "");
    return FinishCall(code);
  }
  if (SetsFipsMode(text)) {
    std::fprintf(stderr, "%s\n", kFipsNotSupported);
    base_->SetLastErrorText(kFipsNotSupported);
    call.argc = 1;
    call.ReturnText("");
    return FinishCall(kFailed);
  }
  const char* result = "";
  int code = base_->Configure(text, result);
  call.argc = 1;
  call.ReturnText(result);
  return FinishCall(code);
}

int ComponentApiBase::DoInternal(int method, MethodCall& call, bool* handled) {
  *handled = true;
  switch (method) {
    case 2000:
    case 2001:
      if (socketLevel_ == nullptr) return kOk;
      return FinishCall(socketLevel_->SetProcessIdleEvents(method == 2001));
    case 2002:
      if (socketLevel_ == nullptr) return kOk;
      if (call.argc < 1) return RefuseShortCall("DispatchSocket", 1, call.argc);
      return FinishCall(socketLevel_->DispatchSocketNow(static_cast<long>(reinterpret_cast<intptr_t>(call.Pointer(0)))));
    case 2003:
      if (call.argc == 2 && call.argv != nullptr) call.argv[2] = nullptr;
      return kFailed;
    default:
      *handled = false;
      return kOk;
  }
}

// ---- Events ----------------------------------------------------------------

void ComponentApiBase::SetEventCodePage(int codePage) { (void)codePage; }

bool ComponentApiBase::BeginEvent() {
  const bool keep = keepEventErrorOnce_;
  keepEventErrorOnce_ = false;
  if (sink_ == nullptr) return false;
  // A handler error stored by an earlier event must not hide this event's
  // failure, so each event starts without one (the Error event raised for a
  // failed handler keeps the error it reports).
  if (!keep && (base_->eventErrorCode != 0 || !base_->eventErrorText.IsEmpty())) {
    base_->eventErrorText.Clear();
    base_->eventErrorCode = 0;
  }
  return true;
}

int ComponentApiBase::EndFailedEvent(const EventInfo& info, int result) {
  if (result != 0 && base_->eventErrorText.IsEmpty()) {
    ReportEventHandlerError(result, info.name != nullptr ? info.name : "", !info.isError);
  }
  KeepFirstFailure(result);
  return result;
}

int ComponentApiBase::FireEvent(const EventInfo& info, EventArg* args, int argc) {
  if (!BeginEvent()) return 0;
  return EndEvent(info, PackAndCall(info, args, argc));
}

int ComponentApiBase::FirePackedEvent(const EventInfo& info, int, void** argv, int argc) {
  if (argc < 0 || argc > kMaxEventArgs || argv == nullptr || !BeginEvent()) return 0;
  // Integers and strings have no lengths; the host gets its own length slots
  // all the same (cleared whole: a few fixed stores cost less than a loop
  // over argc).
  int lens[kMaxEventArgs + 1] = {};
  if (info.stringRefs == 0) return EndEvent(info, sink_(context_, info.id, argc, argv, lens));
  return EndEvent(info, CallWithStringRefs(info, argv, argc, lens));
}

int ComponentApiBase::CallWithStringRefs(const EventInfo& info, void** argv, int argc, int* lens) {
  // Each by-reference text goes to the host in its value slot, and comes back
  // read through the table: the host may have overwritten argv[i].
  const int codePage = base_->CodePage;
  int stringRef = 0;
  for (int i = 0; i < argc; ++i) {
    if (info.signature[i] != static_cast<char>(EventArgKind::kStringRef)) continue;
    valueTable_.SetSlot(stringRef, codePage, static_cast<char*>(argv[i]));
    argv[i] = valueTable_.GetSlot(stringRef, codePage);
    ++stringRef;
  }
  const int r = sink_(context_, info.id, argc, argv, lens);
  stringRef = 0;
  for (int i = 0; i < argc; ++i) {
    if (info.signature[i] != static_cast<char>(EventArgKind::kStringRef)) continue;
    argv[i] = const_cast<char*>(SlotText(valueTable_.GetSlot(stringRef++, codePage)));
  }
  return r;
}

void ComponentApiBase::KeepFirstFailure(int result) {
  if (callFailed_) {
    // A later event started clean; the host reads the call's first failure.
    base_->eventErrorCode = firstFailureCode_;
    base_->eventErrorText.CopyFrom(firstFailureText_);
  } else if (result != 0) {
    callFailed_ = true;
    firstFailureCode_ = base_->eventErrorCode;
    firstFailureText_.CopyFrom(base_->eventErrorText);
  }
}

int ComponentApiBase::PackAndCall(const EventInfo& info, EventArg* args, int argc) {
  if (argc < 0 || argc > kMaxEventArgs) return 0;
  // Only the slots the host may read are set, the arguments and the empty
  // one after them: events come once per element or text of a document, and
  // clearing all the slots each time showed in their profile.
  void* argv[kMaxEventArgs + 1];
  int lens[kMaxEventArgs + 1];
  argv[argc] = nullptr;
  lens[argc] = 0;
  const int codePage = base_->CodePage;
  int stringRef = 0;
  for (int i = 0; i < argc; ++i) {
    const EventArg& a = args[i];
    argv[i] = nullptr;
    lens[i] = 0;
    switch (a.kind) {
      case EventArgKind::kInt:
        argv[i] = IntSlot(a.value);
        break;
      case EventArgKind::kString:
        argv[i] = a.data;
        break;
      case EventArgKind::kBytes:
        argv[i] = a.data;
        lens[i] = a.length;
        break;
      case EventArgKind::kInt64Ref:
        argv[i] = a.int64Ref;
        break;
      case EventArgKind::kIntRef:
        argv[i] = IntSlot(*a.intRef);
        break;
      case EventArgKind::kStringRef:
        valueTable_.SetSlot(stringRef, codePage, const_cast<char*>(*a.textRef));
        argv[i] = valueTable_.GetSlot(stringRef, codePage);
        ++stringRef;
        break;
    }
  }
  int r = sink_(context_, info.id, argc, argv, lens);
  stringRef = 0;
  for (int i = 0; i < argc; ++i) {
    const EventArg& a = args[i];
    if (a.kind == EventArgKind::kIntRef) {
      *a.intRef = SlotInt(argv[i]);
    } else if (a.kind == EventArgKind::kStringRef) {
      // Read back through the table: the host may have overwritten argv[i].
      *a.textRef = SlotText(valueTable_.GetSlot(stringRef++, codePage));
    }
  }
  return r;
}

bool ComponentApiBase::DeferDestroy() {
  if (callDepth_ == 0) return false;
  if ((deferred_ & kDestroyDue) == 0) {
    deferred_ |= kDestroyDue;
    // The host has let go of the object: nothing reaches it any more.
    sink_ = nullptr;
    base_->hostEventSink = nullptr;
    base_->eventsReachHost = false;
    base_->hostStopAsked = true;
    base_->Interrupt();
  }
  return true;
}

int ComponentApiBase::DeferReset() {
  if ((deferred_ & kResetDue) == 0) {
    deferred_ |= kResetDue;
    base_->hostStopAsked = true;
    if (socketLevel_ != nullptr) socketLevel_->StopWaiting();
  }
  return kOk;
}

void ComponentApiBase::NoteInterrupt() {
  deferred_ |= kInterruptDue;
  base_->hostStopAsked = true;
}

bool ComponentApiBase::EndOutermostCall(int& code) {
  if ((deferred_ & kDestroyDue) != 0) return true;
  const bool nestedFailed = nestedFailed_;
  nestedFailed_ = false;
  if (deferred_ == 0) {
    // A call that succeeded: a nested call's failure text goes with it.
    if (nestedFailed && code == 0) base_->ClearLastError();
    return false;
  }
  const bool reset = (deferred_ & kResetDue) != 0;
  deferred_ = 0;
  base_->hostStopAsked = false;
  if (reset) {
    // The reset may raise events; a handler's Destroy there is deferred as
    // well, and a Reset or Interrupt asked for there is this one.
    ++callDepth_;
    RunDeferredReset();
    --callDepth_;
    nestedFailed_ = false;  // failures of what the reset's handlers called end with it
    deferred_ &= kDestroyDue;
    base_->hostStopAsked = false;
    if (deferred_ != 0) return true;
  }
  base_->SetLastErrorText("Interrupted.");
  code = StoreLastCode(kInterrupted);
  return false;
}

int ComponentApiBase::ReportEventHandlerError(int code, const char* eventName, bool fireError) {
  ByteString text;
  text.Format("An unhandled error occurred in the %s event handler", eventName != nullptr ? eventName : "");
  base_->eventErrorText.CopyFrom(text);
  base_->eventErrorCode = code;
  if (fireError) {
    // The handler gets its own copy of the text: it may replace the event
    // error while it still reads its argument.
    keepEventErrorOnce_ = true;
    FireErrorEvent(code, text.Data());
    keepEventErrorOnce_ = false;
  }
  return code;
}

int ComponentApiBase::WaitForEvents(int64_t& waitMillis) {
  if (sink_ == nullptr) return 0;
  void* argv[2] = {IntSlot(waitMillis), nullptr};
  int lens[2] = {0, 0};
  int r = sink_(context_, kSinkWaitForEvents, 1, argv, lens);
  waitMillis = static_cast<int64_t>(reinterpret_cast<intptr_t>(argv[0]));
  return r;
}

int ComponentApiBase::WatchSocket(int64_t socket, int64_t eventMask, void*& platformHandle) {
  if (sink_ == nullptr) return 0;
  void* argv[4] = {IntSlot(socket), IntSlot(eventMask), platformHandle, nullptr};
  int lens[4] = {0, 0, 0, 0};
  int r = sink_(context_, kSinkWatchSocket, 3, argv, lens);
  platformHandle = argv[2];
  return r;
}

int ComponentApiBase::UnwatchSocket(void* platformHandle) {
  if (sink_ == nullptr) return 0;
  void* argv[2] = {platformHandle, nullptr};
  int lens[2] = {0, 0};
  return sink_(context_, kSinkUnwatchSocket, 1, argv, lens);
}

int ComponentApiBase::FirePlatformRequest(int& request, int& count, void** values, int* lengths) {
  if (sink_ == nullptr) return 0;
  base_->eventErrorText.Clear();
  base_->eventErrorCode = 0;
  const int n = (count < 0 || values == nullptr || lengths == nullptr) ? 0 : count;
  // Items are heap objects of their own, so a copy keeps its address while
  // the list grows.
  platformRequestStrings_.Clear();
  const char* saved = nullptr;
  if (platformRequestStrings_.AppendBytes(lengths, n * static_cast<int>(sizeof(int32_t))) == kOk) {
    saved = platformRequestStrings_.Get(0);
  }
  void* argv[4] = {IntSlot(request), values, lengths, nullptr};
  int lens[4] = {0, count, count, 0};
  int r = sink_(context_, kSinkPlatformRequest, 3, argv, lens);
  for (int i = 0; i < n && saved != nullptr; ++i) {
    int32_t before;
    std::memcpy(&before, saved + static_cast<std::size_t>(i) * sizeof(int32_t), sizeof before);
    if (before != -1 || values[i] == nullptr) continue;
    void* hostText = values[i];
    int length = lengths[i] >= 1 ? lengths[i] : static_cast<int>(std::strlen(static_cast<const char*>(hostText)));
    if (platformRequestStrings_.AppendBytes(hostText, length) != kOk) continue;  // the host's text stays
    const char* copy = platformRequestStrings_.Get(platformRequestStrings_.Count() - 1);
    values[i] = const_cast<char*>(copy);
    void* release[3] = {IntSlot(kPlatformRequestRelease), hostText, nullptr};
    sink_(context_, kSinkPlatformRequest, 2, release, nullptr);
  }
  if (r != 0 && base_->eventErrorText.IsEmpty()) ReportEventHandlerError(r, "PlatformRequest", true);
  KeepFirstFailure(r);
  return r;
}

}  // namespace velquor
