// The IMAP actions: the frame (busy rule, automatic connect, deadline, end),
// the command of each action, SEARCH with SORT and the fetch of its result,
// FETCH of information, headers, text and parts with byte windows, APPEND,
// COPY and MOVE per profile, STORE of flags and Gmail labels, ACLs, and IDLE
// waiting inside sendCommand or running in the background.
#include <cstring>
#include <strings.h>

#include "foundation/core/result_codes.h"
#include "foundation/io/file_handle.h"
#include "mail/imap/imap_client_engine.h"

namespace velquor {

namespace {

// Carries out the IMAP actions, from the host's call to the command text. The operations at the
// end put their arguments into fields and call PerformAction, which refuses overlapping work,
// connects when needed and hands over to RunAction. RunAction checks for a selected mailbox and a
// message set, then builds the command or calls a helper that does. CurrentAction is the state
// shared by all of this: it marks the client as busy, and some helpers change it between two
// commands of one action. A background IDLE keeps it set after StartIdle returns, until IdleLine
// reads the tagged answer or SendIdleDone gives up waiting.
constexpr int kImapNotSelected = 314;
constexpr int kImapNoSet = 315;
constexpr int kImapLocalFileExists = 318;
constexpr int kImapNoLabels = 630;

// "(" text ")" unless the text is a list already; "()" for an empty text.
int AppendParenList(ByteString& out, const char* text) {
  if (text[0] == '(') return out.AppendText(text);
  if (text[0] == '\0') return out.AppendText("()");
  return out.AppendFormat("(%s)", text);
}

// Codes 27, 33 and 36 fall in the gaps and are refused before RunAction sees them.
bool IsAction(int action) {
  return (action >= 1 && action <= 26) || (action >= 28 && action <= 32) || action == 34 || action == 35 ||
         action == 37;
}

}  // namespace

// One action runs at a time. Code 0 is a request to interrupt, and code 35 is the one running
// action during which another code is accepted.
int ImapClientEngine::PerformAction(int action, const char* argument) {
  ClearLastError();
  serverClosed = false;
  if (action != 0 && CurrentAction != 0 && CurrentAction != kImapIdleCommand) {
    return SetError(kImapBusy, "Busy performing current action.");
  }
  if (action == 0) {
    // Only a flag is set here, and the call returns at once. The running action ends later, in its
    // own call.
    if (CurrentAction != 0) interruptRequest = true;
    return 0;
  }
  // Whatever code was passed, it only ends the waiting IDLE; the action it names is not run and
  // has to be requested again.
  if (CurrentAction == kImapIdleCommand) {
    // The running IDLE ends: its completion ends action 35.
    LogPITrail(kTrailSent, "DONE");
    return Send("DONE\r\n", 6, false, 0);
  }
  // Results of the previous action last until this point. The branches above return earlier and
  // leave them in place.
  MailboxList.Clear();
  MessageInfoList.Clear();
  StartDeadline();
  // A request left over from an earlier action would otherwise interrupt this one.
  interruptRequest = false;
  int rc = 0;
  // NOOP and the codes above kImapLogout open the connection and log in by themselves. Logout is
  // left out, so it does not connect first.
  if (!IsConnected() && (action == 1 || action > kImapLogout)) {
    rc = RunAction(kImapConnect, nullptr);
    if (rc == kInterrupted) {
      CurrentAction = 0;
      if (!serverClosed) SetLastErrorText("Interrupted.");
      return rc;
    }
  }
  // A failed connect skips the action but still runs through the cleanup below.
  if (rc == 0) rc = IsAction(action) ? RunAction(action, argument) : SetError(kImapInvalidAction, "Invalid Action code");
  CurrentAction = 0;
  CloseLocalFile();
  // A connection the server closed is reported as such.
  if (rc == kInterrupted && !serverClosed) SetLastErrorText("Interrupted.");
  return rc;
}

int ImapClientEngine::RunAction(int action, const char* argument) {
  CurrentAction = action;
  if (argument == nullptr) argument = "";
  // APPEND (10) is in this list too, so it is refused until a mailbox has been selected, although
  // its target comes from the Mailbox field.
  const bool selected = (action >= 11 && action <= 14) || (action >= 19 && action <= 25) || action == 28 ||
                        action == 29 || action == 34 || action == 9 || action == 10;
  // Code 22 needs a selected mailbox but is not in this list, so it runs without the sort and
  // without the check for an empty set.
  const bool needsSet = (action >= 19 && action <= 21) || (action >= 23 && action <= 25) || action == 11 ||
                        action == 28 || action == 29 || action == 34;
  // This comes before the checks, so the fields of the last message are gone even if the fetch is
  // then refused.
  if (action == kImapFetchInfo) ClearMessageFields();
  if (selected && !MailboxSelected) return SetError(kImapNotSelected, "Please select a mailbox first.");
  if (needsSet) {
    // The sort has to come before the test for an empty set: with SortCriteria given, an empty
    // MessageSet stands for ALL.
    if (int rc = SortMessageSet()) return rc;
    if (MessageSet.IsEmpty()) return SetError(kImapNoSet, "MessageSet cannot be empty for this Action.");
  }
  ByteString mailbox;
  if (int rc = mailbox.Assign(EncodeMailboxName(Mailbox.CStr()))) return rc;
  switch (action) {
    case kImapConnect: {
      MessagePartList.Clear();
      if (!IsConnected()) {
        // Tags, capabilities and the selected mailbox belong to one connection, so a new one
        // starts without them. On an open connection this block is skipped and only the login
        // runs.
        TagCounter = 0;
        LogPITrail(kTrailNote, "Connecting to IMAP server.");
        Capabilities.Clear();
        MailboxSelected = false;
        if (int rc = OpenConnection()) {
          // A failure after the socket was opened must not leave it behind, or the next action
          // would find a half-made connection.
          if (socketHandle >= 0) CloseConnection();
          return rc;
        }
      }
      return Login();
    }
    case kImapLogout:
      return Logout();
    case 1:
      return ExecuteCommand("NOOP", nullptr, nullptr, nullptr, 2, true, nullptr);
    case kImapSelect:
    case kImapExamine: {
      // Flags and counts of the mailbox selected before are dropped first, so they cannot be taken
      // for those of the new one.
      MailboxFlags.Clear();
      MessageCount = 0;
      RecentMessageCount = 0;
      const int rc = ExecuteCommand(action == kImapSelect ? "SELECT" : "EXAMINE", mailbox.CStr(), nullptr, nullptr, -2,
                                    true, nullptr);
      if (rc == 0) MailboxSelected = true;
      return rc;
    }
    case 6:
      return ExecuteCommand("CREATE", mailbox.CStr(), nullptr, nullptr, -2, true, nullptr);
    case 7:
      return ExecuteCommand("DELETE", mailbox.CStr(), nullptr, nullptr, -2, true, nullptr);
    case 8: {
      ByteString target;
      if (int rc = target.Assign(EncodeMailboxName(NewMailboxName.CStr()))) return rc;
      return ExecuteCommand("RENAME", mailbox.CStr(), target.CStr(), nullptr, -2, true, nullptr);
    }
    case kImapSearch:
      return Search();
    case 10:
      return Append();
    case 11:
      return CopyOrMove(false);
    case 12:
      return ExecuteCommand("CHECK", nullptr, nullptr, nullptr, 2, true, nullptr);
    case 13:
      return ExecuteCommand("EXPUNGE", nullptr, nullptr, nullptr, 2, true, nullptr);
    case 14: {
      const int rc = ExecuteCommand("CLOSE", nullptr, nullptr, nullptr, 2, true, nullptr);
      // The flag falls even if CLOSE fails, so the actions that need a mailbox ask for a new
      // SELECT.
      MailboxSelected = false;
      return rc;
    }
    case kImapList:
      return ExecuteCommand("LIST \"\"", mailbox.CStr(), nullptr, nullptr, -2, true, nullptr);
    case kImapLsub:
      return ExecuteCommand("LSUB \"\"", mailbox.CStr(), nullptr, nullptr, -2, true, nullptr);
    case 17:
      return ExecuteCommand("SUBSCRIBE", mailbox.CStr(), nullptr, nullptr, -2, true, nullptr);
    case 18:
      return ExecuteCommand("UNSUBSCRIBE", mailbox.CStr(), nullptr, nullptr, -2, true, nullptr);
    case kImapFetchInfo:
      return FetchInfo();
    case kImapFetchHeaders:
    case kImapFetchText:
    case kImapFetchPart:
    case kImapFetchPartHeaders:
      return Retrieve(action, argument);
    case 23:
    case 24:
    case 25:
      return Store(action, false);
    case 26:
      return ExecuteCommand(CustomCommand.CStr(), nullptr, nullptr, nullptr, 2, true, nullptr);
    case 28:
      return CopyOrMove(true);
    case 29:
      return Store(action, true);
    case 30:
      // The argument holds the user and the rights in one string, as SetMailboxACL joins them.
      return ExecuteCommand("SETACL", mailbox.CStr(), argument, nullptr, -1, true, nullptr);
    case kImapGetAcl:
      return ExecuteCommand("GETACL", mailbox.CStr(), nullptr, nullptr, -2, true, nullptr);
    case 32:
      return ExecuteCommand("DELETEACL", mailbox.CStr(), argument, nullptr, -1, true, nullptr);
    case kImapIdleCommand:
      return IdleWaiting();
    case kImapCapability:
      // The old list is emptied so that it does not mix with the server's new answer.
      Capabilities.Clear();
      return ExecuteCommand("CAPABILITY", nullptr, nullptr, nullptr, 2, true, nullptr);
    default:
      return SetError(kImapInvalidAction, "Invalid Action code");
  }
}

// Has the server order the message set. With SortCriteria "DATE" and the set "3:9" the command is
// "SORT (DATE) UTF-8 3:9"; without criteria nothing is sent and the set keeps its order.
int ImapClientEngine::SortMessageSet() {
  if (SortCriteria.IsEmpty()) return 0;
  ByteString operand;
  // An empty set sorts the whole mailbox.
  if (int rc = operand.Format("(%s) UTF-8 %s", SortCriteria.CStr(), MessageSet.IsEmpty() ? "ALL" : MessageSet.CStr())) {
    return rc;
  }
  // The SORT runs under its own action code inside another action. The caller's code must come
  // back afterwards, on failure too, because the caller's own command follows.
  const int saved = CurrentAction;
  CurrentAction = kImapSort;
  const int rc = ExecuteCommand(UIDMode ? "UID SORT" : "SORT", operand.CStr(), nullptr, nullptr, 2, true, nullptr);
  CurrentAction = saved;
  return rc;
}

namespace {

const char* Uid(bool on, const char* withUid, const char* without) { return on ? withUid : without; }

}  // namespace

int ImapClientEngine::FetchInfo() {
  ByteString items;
  if (int rc = items.CopyFrom(FetchOption)) return rc;
  // "(FLAGS ENVELOPE)" becomes "(FLAGS ENVELOPE UID)": the closing bracket is cut off and written
  // again after the added item. An option that contains "UID" already stays as it is.
  if (AlwaysReturnUIDs && items.IndexOf("UID") < 0) {
    if (items.EndsWith(")")) items.Resize(items.Length() - 1);
    items.AppendText(" UID)");
  }
  int rc = ExecuteCommand(Uid(UIDMode, "UID FETCH", "FETCH"), MessageSet.CStr(), items.CStr(), nullptr, 2, true, nullptr);
  // A second fetch is made only if the first succeeded, no PartId is set, no part was recorded and
  // BODYSTRUCTURE was asked for after another item.
  if (rc != 0 || !PartId.IsEmpty() || MessagePartCount() != 0 || items.IndexOf(" BODYSTRUCTURE") < 0) return rc;
  // The follow-up fetch gives a single-part message its part record.
  ByteString followUp;
  // The opening bracket of the items is skipped, since the new text brings its own: "(FLAGS
  // BODYSTRUCTURE)" becomes "(RFC822.HEADER FLAGS BODYSTRUCTURE)".
  rc = followUp.Format("(RFC822.HEADER %s", items.Length() > 1 ? items.CStr() + 1 : "");
  if (rc) return rc;
  CurrentAction = kImapFetchInfoFollowUp;
  return ExecuteCommand(Uid(UIDMode, "UID FETCH", "FETCH"), MessageSet.CStr(), followUp.CStr(), nullptr, 2, true,
                        nullptr);
}

int ImapClientEngine::Retrieve(int action, const char* argument) {
  ByteString items;
  auto window = [&]() -> int {
    // StartByte and EndByte count from 1 and include both ends, while IMAP wants an offset from 0
    // and a length: 101 and 200 become "<100.100>". Both at 0 mean no window.
    if (StartByte == 0 && EndByte == 0) return 0;
    const int64_t start = StartByte > 0 ? StartByte - 1 : 0;
    const int64_t count = EndByte != 0 ? EndByte - StartByte + 1 : 0;
    return items.AppendFormat("<%lld.%lld>", static_cast<long long>(start), static_cast<long long>(count));
  };
  int quoteMode = 2;
  // Two items need a bracketed list, so the bracket opened here is closed together with " UID"
  // after the switch. The two part fetches go without it.
  if (AlwaysReturnUIDs && action != kImapFetchPart && action != kImapFetchPartHeaders) items.AppendChar('(');
  switch (action) {
    case kImapFetchHeaders:
      items.AppendText(PeekMode ? "BODY.PEEK[HEADER]" : "RFC822.HEADER");
      break;
    case kImapFetchText:
      // A window on the text applies only with PeekMode and then counts over the whole message,
      // headers included, whatever FetchTextAndHeaders says.
      if ((StartByte != 0 || EndByte != 0) && PeekMode) {
        items.AppendText("BODY.PEEK[]");
        window();
      } else if (FetchTextAndHeaders) {
        // The PEEK forms leave the \Seen flag alone; fetching RFC822 or RFC822.TEXT sets it.
        items.AppendText(PeekMode ? "BODY.PEEK[]" : "RFC822");
      } else {
        items.AppendText(PeekMode ? "BODY.PEEK[TEXT]" : "RFC822.TEXT");
      }
      break;
    case kImapFetchPart:
      if (PartId.IsEmpty()) return SetError(kImapNoSet, "A valid PartId is required for this Action.");
      items.AppendFormat("BODY%s[%s]", PeekMode ? ".PEEK" : "", PartId.CStr());
      window();
      break;
    default:  // part headers
      MessagePartHeaders.Clear();
      // The part number comes from the argument here, not from PartId: "1.2" gives
      // "BODY[1.2.MIME]", or "BODY.PEEK[1.2.MIME]" with PeekMode.
      items.AppendFormat("%s%s.MIME]", PeekMode ? "BODY.PEEK[" : "BODY[", argument);
      quoteMode = 0;
      break;
  }
  if (AlwaysReturnUIDs && action != kImapFetchPart && action != kImapFetchPartHeaders) {
    if (int rc = items.AppendText(" UID)")) return rc;
  }
  return ExecuteCommand(Uid(UIDMode, "UID FETCH", "FETCH"), MessageSet.CStr(), items.CStr(), nullptr, quoteMode, true,
                        nullptr);
}

// The sign picks the effect: "+" (24) adds, "-" (25) removes, and none (23) replaces. Action 25
// with the item X-GM-LABELS and the value "work" gives "-X-GM-LABELS (work)". Without an item name
// the flags are stored, and empty MessageFlags under 23 give "FLAGS ()", which removes the flags
// that are set.
int ImapClientEngine::Store(int action, bool deleted) {
  ByteString item;
  int rc = 0;
  if (deleted) {
    rc = item.Assign("+FLAGS (\\Deleted)");
  } else {
    if (action == 24) rc = item.AppendChar('+');
    if (action == 25) rc = item.AppendChar('-');
    if (rc == 0 && !StoreItemName.IsEmpty()) {
      rc = item.AppendFormat("%s ", StoreItemName.CStr());
      if (rc == 0) rc = AppendParenList(item, StoreItemValue.CStr());
    } else if (rc == 0) {
      rc = item.AppendText("FLAGS ");
      if (rc == 0) rc = AppendParenList(item, MessageFlags.CStr());
    }
  }
  if (rc) return rc;
  return ExecuteCommand(Uid(UIDMode, "UID STORE", "STORE"), MessageSet.CStr(), item.CStr(), nullptr, 0, true, nullptr);
}

int ImapClientEngine::CopyOrMove(bool move) {
  ByteString quoted;
  if (int rc = AppendQuotedString(quoted, Mailbox.CStr(), true)) return rc;
  ByteString target;
  if (int rc = target.Assign(EncodeMailboxName(quoted.CStr()))) return rc;
  const bool gmail = std::strstr(Profile.CStr(), "gmail") != nullptr;
  // Only a profile containing "gmail" in lower case, and only without UIDMode, uses the MOVE
  // command. Every other move is a copy followed by the \Deleted flag.
  if (move && gmail && !UIDMode) {
    return ExecuteCommand("MOVE", MessageSet.CStr(), target.CStr(), nullptr, 0, true, nullptr);
  }
  const char* copy = move && gmail ? "UID COPY" : Uid(UIDMode, "UID COPY", "COPY");
  int rc = ExecuteCommand(copy, MessageSet.CStr(), target.CStr(), nullptr, 0, true, nullptr);
  // The originals are flagged only after the copy succeeded, or a failed copy would lose them. No
  // EXPUNGE is sent here, so they stay in the mailbox with the flag.
  if (rc == 0 && move) rc = Store(29, true);
  return rc;
}

int ImapClientEngine::Append() {
  ByteString literal;
  int rc = 0;
  // Without header fields MessageText is sent alone and has to hold the complete message.
  if (MessageHeaders.HeaderCount() > 0) {
    if (rc == 0) rc = GetMessageHeadersString();
    if (rc == 0) rc = literal.AppendString(HeadersString);
    if (rc == 0) rc = literal.AppendText("\r\n");
  }
  if (rc == 0) rc = literal.AppendString(MessageText);
  ByteString second;
  if (rc == 0 && !MessageFlags.IsEmpty()) rc = AppendParenList(second, MessageFlags.CStr());
  if (rc == 0 && !AppendToMailboxDateTime.IsEmpty()) {
    const char* date = AppendToMailboxDateTime.CStr();
    // The date follows the flags after a space, or stands alone when there are none. Quotes are
    // added only at the end that lacks them, so a quoted date is not quoted twice.
    if (!second.IsEmpty()) second.AppendChar(' ');
    if (date[0] != '"') second.AppendChar('"');
    second.AppendText(date);
    if (!AppendToMailboxDateTime.EndsWith("\"")) second.AppendChar('"');
  }
  if (rc) return rc;
  ByteString mailbox;
  if ((rc = mailbox.Assign(EncodeMailboxName(Mailbox.CStr()))) != 0) return rc;
  return ExecuteCommand("APPEND", mailbox.CStr(), second.IsEmpty() ? nullptr : second.CStr(), &literal, -1, true,
                        nullptr);
}

int ImapClientEngine::Search() {
  SearchResponse.Clear();
  const bool uids = UIDMode || AlwaysReturnUIDs;
  int rc = 0;
  // One command both searches and sorts: SortCriteria "DATE" with SearchCriteria "UNSEEN" gives
  // "SORT (DATE) UTF-8 UNSEEN". The Gmail keys are added only in the other branch.
  if (OneStepSortSearch && !SortCriteria.IsEmpty()) {
    ByteString keys;
    if ((rc = keys.Format("(%s) UTF-8", SortCriteria.CStr())) != 0) return rc;
    // The SORT answer is kept like a search result.
    CurrentAction = kImapSearch;
    rc = ExecuteCommand(uids ? "UID SORT" : "SORT", keys.CStr(), SearchCriteria.CStr(), nullptr, 0, true, nullptr);
    if (rc == 0) rc = ParseSortResponse(SearchResponse.CStr());
  } else {
    ByteString criteria;
    if ((rc = criteria.CopyFrom(SearchCriteria)) != 0) return rc;
    if (std::strstr(Profile.CStr(), "gmail") != nullptr) {
      // Appends one search key, with a space before it if needed, and leaves out a key with no
      // value. "ALL" and the raw query "has:attachment" give "ALL X-GM-RAW "has:attachment"".
      auto key = [&](const char* name, const char* value, bool quote) {
        if (*value == '\0') return;
        if (!criteria.IsEmpty() && !criteria.EndsWith(" ")) criteria.AppendChar(' ');
        criteria.AppendFormat(quote ? "%s \"%s\"" : "%s %s", name, value);
      };
      key("X-GM-RAW", GmailSearchCriteriaString.CStr(), true);
      key("X-GM-MSGID", GmailSearchCriteriaId.CStr(), false);
      key("X-GM-THRID", GmailSearchCriteriaThreadId.CStr(), false);
      ByteString labels;
      labels.CopyFrom(GmailSearchCriteriaLabels);
      // The labels may come as a bracketed list, but the search key takes them bare: "(work)" is
      // sent as "work".
      if (labels.StartsWith("(")) labels.DropFront(1);
      if (labels.EndsWith(")")) labels.Resize(labels.Length() - 1);
      key("X-GM-LABELS", labels.CStr(), false);
    }
    rc = ExecuteCommand(uids ? "UID SEARCH" : "SEARCH", criteria.CStr(), nullptr, nullptr, 0, true, nullptr);
    if (rc == 0) rc = ParseSortResponse(SearchResponse.CStr());
    // Here the order comes from a second command, which is sent only if SortCriteria is set.
    if (rc == 0) rc = SortMessageSet();
  }
  if (rc) return rc;
  if (!FetchAfterSearch) {
    // The loop below overwrites commas with zero bytes, so it works on a copy of the set. "4,7,9"
    // becomes three list entries that hold nothing but their id.
    ByteString set;
    set.CopyFrom(MessageSet);
    // Only ids are known without a fetch, so whatever an earlier message left in these fields is
    // emptied first.
    for (ByteString* field : {&MessageSubject, &MessageContentType, &MessageContentEncoding, &MessageInReplyTo,
                              &MessageNetId, &MessageFlags, &MessageFrom, &MessageSender, &MessageReplyTo,
                              &MessageDate, &MessageDeliveryTime, &MessageText}) {
      field->Clear();
    }
    MessageRecipients.Resize(0);
    MessageSize = 0;
    for (char* p = set.MutableData(); *p != '\0';) {
      char* comma = std::strchr(p, ',');
      if (comma != nullptr) *comma = '\0';
      if (*p != '\0') {
        MessageId.Assign(p);
        if ((rc = AddMessageInfo(p, "", "", "", "", 0, "", "", "")) != 0) break;
      }
      if (comma == nullptr) break;
      p = comma + 1;
    }
    // The set is used up by the search in both branches; an action that needs one must be given a
    // new set.
    MessageId.Clear();
    MessageSet.Clear();
    return rc;
  }
  // A search without hits sends no FETCH, as the command cannot do without a set.
  if (!MessageSet.IsEmpty()) {
    CurrentAction = kImapFetchSearchResult;
    rc = ExecuteCommand(uids ? "UID FETCH" : "FETCH", MessageSet.CStr(), FetchOption.CStr(), nullptr, 2, true, nullptr);
  }
  MessageSet.Clear();
  return rc;
}

// ---- Operations in front of the actions ------------------------------------------------

int ImapClientEngine::RenameMailbox(const char* newName) {
  // Action 8 reads the new name from this field and the present one from Mailbox.
  NewMailboxName.Assign(newName != nullptr ? newName : "");
  return PerformAction(8);
}

int ImapClientEngine::SearchMailbox(const char* criteria) {
  SearchCriteria.Assign(criteria != nullptr ? criteria : "");
  return PerformAction(kImapSearch);
}

int ImapClientEngine::SetMailboxACL(const char* user, const char* rights) {
  ByteString argument;
  argument.Format("%s %s", user != nullptr ? user : "", rights != nullptr ? rights : "");
  return PerformAction(30, argument.CStr());
}

int ImapClientEngine::AddMessageFlags(const char* flags) {
  // The flags replace the contents of MessageFlags and stay there after the call, where a later
  // APPEND also picks them up.
  MessageFlags.Assign(flags != nullptr ? flags : "");
  return PerformAction(24);
}

int ImapClientEngine::RetrieveMessageInfo() {
  PartCharset.Clear();
  MessageCharset.Clear();
  return PerformAction(kImapFetchInfo);
}

int ImapClientEngine::CheckLocalFile() {
  if (Overwrite || LocalFile.fileName.IsEmpty()) return 0;
  FileHandle file;
  // Creating the file is the test for its existence: it succeeds only for a new name. With
  // Overwrite, or without a file name, there is nothing to test.
  if (file.CreateNew(LocalFile.fileName.CStr()) == 0) {
    file.Close();
    return 0;
  }
  return SetError(kImapLocalFileExists, "LocalFile already exists and Overwrite is False.");
}

int ImapClientEngine::RetrieveMessageText() {
  int rc = CheckLocalFile();
  if (rc) return rc;
  const bool localTarget = outputStream != nullptr || !LocalFile.fileName.IsEmpty();
  if (localTarget && IncludeHeaders) {
    rc = OpenLocalFile();
    // The headers go out ahead of the text as an action of their own, unless FetchTextAndHeaders
    // already brings them along with it.
    if (rc == 0 && !FetchTextAndHeaders) rc = PerformAction(kImapFetchHeaders);
    if (rc == 0) rc = PerformAction(kImapFetchText);
  } else {
    rc = PerformAction(kImapFetchText);
  }
  CloseLocalFile();
  // Clearing the pointer after closing keeps the next retrieval from writing to a closed stream.
  // Without CloseStreamAfterTransfer the stream stays set and open for it.
  if (outputStream != nullptr && CloseStreamAfterTransfer) {
    outputStream->Close();
    outputStream = nullptr;
  }
  return rc;
}

int ImapClientEngine::RetrieveMessagePart(const char* partId) {
  int rc = CheckLocalFile();
  if (rc) return rc;
  PartId.Assign(partId != nullptr ? partId : "");
  // Decoding needs the encoding and charset of the part, so the message information is fetched
  // first. Both fields are reset before that, so values of an earlier part cannot be applied to
  // this one. As PartId is already set, FetchInfo leaves out its second fetch.
  if (AutoDecodeParts) {
    PartEncoding = 0;
    PartCharset.Clear();
    rc = PerformAction(kImapFetchInfo);
  }
  const bool localTarget = outputStream != nullptr || !LocalFile.fileName.IsEmpty();
  if (rc == 0 && localTarget && IncludeHeaders) {
    rc = OpenLocalFile();
    if (rc == 0) rc = PerformAction(kImapFetchPartHeaders, PartId.CStr());
  }
  if (rc == 0) rc = PerformAction(kImapFetchPart);
  CloseLocalFile();
  if (outputStream != nullptr && CloseStreamAfterTransfer) {
    outputStream->Close();
    outputStream = nullptr;
  }
  return rc;
}

int ImapClientEngine::SendCustomCommand(const char* text) {
  if (text == nullptr) text = "";
  // The match is exact, so "idle" goes out as an ordinary custom command.
  if (EnableIMAPIDLE && std::strcmp(text, "IDLE") == 0) return PerformAction(kImapIdleCommand);
  CustomCommand.Assign(text);
  return PerformAction(26);
}

int ImapClientEngine::StoreLabels(int action, const char* labels) {
  GmailMessageLabels.Assign(labels);
  // The labels use the general item fields of Store. These are emptied afterwards, on failure too,
  // because a name left there would turn the next change of flags into a change of labels.
  StoreItemName.Assign("X-GM-LABELS");
  StoreItemValue.CopyFrom(GmailMessageLabels);
  const int rc = PerformAction(action);
  StoreItemName.Clear();
  StoreItemValue.Clear();
  return rc;
}

int ImapClientEngine::AddGmailLabels(const char* labels) {
  if (labels == nullptr || *labels == '\0') return SetError(kImapNoLabels, "Labels should not be empty.");
  return StoreLabels(24, labels);
}

int ImapClientEngine::ResetGmailLabels() {
  ByteString labels;
  // StoreLabels assigns its argument to GmailMessageLabels, so it gets a copy and not a pointer
  // into the string it overwrites.
  labels.CopyFrom(GmailMessageLabels);
  return StoreLabels(23, labels.CStr());
}

int ImapClientEngine::UnsetGmailLabels() {
  ByteString labels;
  labels.CopyFrom(GmailMessageLabels);
  return StoreLabels(25, labels.CStr());
}

// ---- IDLE ----------------------------------------------------------------------------------

int ImapClientEngine::IdleWaiting() {
  // An IDLE lasts as long as the host wants, so the host's timeout is set aside for it and put
  // back whatever the result. The wait ends when a further PerformAction call sends DONE.
  const int32_t saved = GetTimeout();
  SetTimeout(0, true);
  const int rc = ExecuteCommand("IDLE", nullptr, nullptr, nullptr, 2, true, nullptr);
  SetTimeout(saved, false);
  return rc;
}

int ImapClientEngine::StartIdle() {
  if (CurrentAction != 0) return SetError(kImapBusy, "Busy performing current action.");
  // This has to be noted before the calls below, which may connect. It decides whether a failed
  // start or the end of the IDLE closes the connection, so one that the host opened itself stays
  // open.
  IdleConnected = !IsConnected();
  int present = 0;
  int rc = HasCapability("IDLE", present);
  if (rc == 0 && !present) rc = SetError(kImapProtocolError, "The IMAP server doesn't support IDLE command.");
  if (rc == 0) rc = PerformAction(kImapSelect);
  if (rc == 0) {
    // The call does not wait for the tagged answer. The tag is kept in IdleTag, by which IdleLine
    // later recognizes the end.
    rc = ExecuteCommand("IDLE", nullptr, nullptr, nullptr, 2, false, &IdleTag);
    if (rc == 0) {
      // The state is set before data is let in, because IdleLine decides by it how to treat a
      // line.
      CurrentAction = kImapIdleRunning;
      reply.Clear();
      SetAcceptData(true);
      DeliverHeldData();
      return 0;
    }
  }
  if (CurrentAction != kImapIdleRunning && IsConnected() && IdleConnected) CloseConnection();
  return rc;
}

int ImapClientEngine::StopIdle() {
  // Stopping when nothing runs counts as success; any other running action gives an error.
  if (CurrentAction == 0) return 0;
  if (CurrentAction == kImapIdleRunning) return SendIdleDone(true);
  return SetError(kImapProtocolError, "The IDLE is not started.");
}

int ImapClientEngine::SendIdleDone(bool wait) {
  // Data is held back while the state changes and DONE goes out, so no line is handled halfway
  // between the two.
  SetAcceptData(false);
  CurrentAction = kImapIdleDone;
  int rc = ProtocolClient::SendCommand("DONE\r\n", 6, false);
  LogPITrail(kTrailSent, "DONE");
  SetAcceptData(true);
  // IdleLine passes false, since it is itself handling a received line; the tagged answer then
  // arrives through a later call of it.
  if (rc != 0 || !wait) return rc;
  // IdleLine, reached from within Wait, sets CurrentAction to 0 on the tagged answer. If the wait
  // fails or the connection is gone, the state is reset here, or the client would stay busy.
  while (CurrentAction != 0) {
    if (Wait(SelectWaitMillis, this) == 0 || !IsConnected()) {
      CurrentAction = 0;
      return kInterrupted;
    }
  }
  // IdleLine left the result of the tagged answer in lastErrorCode, 0 for OK.
  rc = lastErrorCode;
  if (IdleConnected) CloseConnection();
  return rc;
}

int ImapClientEngine::IdleLine() {
  ByteString line;
  if (int rc = line.CopyFrom(reply)) return rc;
  // The buffer is emptied before the event fires, so the host's handler runs with the line already
  // taken out.
  reply.Clear();
  if (CurrentAction == kImapIdleDone) {
    ByteString prefix;
    // The space belongs to the match: with the tag "T7", a line starting "T71 " is not taken for
    // the answer.
    prefix.Format("%s ", IdleTag.CStr());
    // Lines that the server sent before it saw DONE still reach the host, but cancel has no effect
    // now that the end is under way.
    if (!line.StartsWith(prefix.CStr())) {
      int cancel = 0;
      FireIdleInfo(line.CStr(), cancel);
      SetAcceptData(true);
      return 0;
    }
    LogPITrail(kTrailReceived, line.CStr());
    prefix.AppendText("OK ");
    const bool ok = line.StartsWith(prefix.CStr());
    IdleTag.Clear();
    CurrentAction = 0;
    lastErrorCode = 0;
    if (ok) return 0;
    ByteString text;
    text.Format("IMAP protocol error. %s.", line.CStr());
    lastErrorCode = kImapProtocolError;
    return SetError(kImapProtocolError, text.CStr());
  }
  int cancel = 0;
  FireIdleInfo(line.CStr(), cancel);
  // The state is tested again because the handler may have ended the IDLE itself, and a second
  // DONE must not follow.
  if (cancel != 0 && CurrentAction == kImapIdleRunning) return SendIdleDone(false);
  SetAcceptData(true);
  return 0;
}

}  // namespace velquor
