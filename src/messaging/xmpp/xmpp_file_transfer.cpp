// XMPP file transfer: stream initiation with the file-transfer profile over
// in-band bytestreams, both ways. Incoming data is taken only from the peer
// that offered the transfer, in sequence and within the announced block
// size; the offered file name is reduced to its last path component and
// written only inside LocalDirectory.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/io/file_paths.h"
#include "messaging/xmpp/xmpp_client_engine.h"
#include "messaging/xmpp/xmpp_stanza_texts.h"

namespace velquor {
namespace {

constexpr char kIbbNs[] = "http://jabber.org/protocol/ibb";

// The last path component of a name a peer sent ("/" and "\" both cut);
// "." and ".." and an empty rest give an empty name.
void LastComponent(const char* name, ByteString& out) {
  const char* start = name;
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') start = p + 1;
  }
  out.Assign(start);
  if (out.EqualsBytes(".", 1) || out.EqualsBytes("..", 2)) out.Clear();
}

}  // namespace

XmppTransferFile::~XmppTransferFile() { Close(); }

void XmppTransferFile::Close() { file.Close(); }

int XmppTransferFile::OpenForRead(const char* path) {
  const char* slash = std::strrchr(path, '/');
  fileName.Assign(slash != nullptr && slash != path ? slash + 1 : path);
  const int rc = file.OpenForRead(path, 0);
  if (rc != 0) return rc;
  size = file.Size();
  return 0;
}

int XmppTransferFile::OpenForWrite(const char* directory, bool overwrite) {
  if (directory == nullptr || *directory == '\0' || fileName.IsEmpty()) return 0;
  ByteString path;
  if (JoinConfinedPath(directory, fileName.CStr(), path, ConfinedUse::kWrite) != 0) return kFileCannotCreate;
  // Opened beneath the directory: a link swapped in since the check is not
  // followed.
  if (overwrite) return file.OpenForWrite(fileName.CStr(), 0, true, directory);
  return file.CreateNew(fileName.CStr(), directory);
}

int XmppClientEngine::FindTransfer(const char* text, bool bySid, int direction) const {
  for (size_t i = 0; i < transfers.size(); ++i) {
    const XmppTransferFile& t = *transfers[i];
    if (direction != -1 && t.direction != direction) continue;
    if (std::strcmp(bySid ? t.sid.CStr() : t.iqId.CStr(), text) == 0) return static_cast<int>(i);
  }
  return -1;
}

void XmppClientEngine::RemoveTransfer(const XmppTransferFile* record) {
  for (size_t i = 0; i < transfers.size(); ++i) {
    if (transfers[i].get() == record) {
      transfers.erase(transfers.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

void XmppClientEngine::CloseAllTransfers() { transfers.clear(); }

int XmppClientEngine::SendIqError(const char* id, const char* to, const char* condition) {
  ByteString text("<iq from='");
  XmppAppendEscaped(jid.GetFull(1), text);
  text.AppendText("' to='");
  XmppAppendEscaped(to, text);
  text.AppendText("' id='");
  XmppAppendEscaped(id, text);
  text.AppendText("' type='error'>");
  if (condition != nullptr && *condition != '\0') {
    text.AppendText("<error type='cancel'><");
    text.AppendText(condition);
    text.AppendText(" xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>");
  }
  text.AppendText("</iq>");
  return SendStanza(text.CStr());
}

int XmppClientEngine::EndTransfer(XmppTransferFile& record, const char* peer, bool success, bool raiseEvent,
                                  bool sendClose) {
  if (record.streamOpen) {
    record.streamOpen = false;
    if (sendClose) {
      ByteString text("<iq from='");
      XmppAppendEscaped(jid.GetFull(1), text);
      text.AppendText("' to='");
      XmppAppendEscaped(peer, text);
      text.AppendText("' id='");
      NextId(text);
      text.AppendText("' type='set'><close xmlns='http://jabber.org/protocol/ibb' sid='");
      XmppAppendEscaped(record.sid.CStr(), text);
      text.AppendText("'/></iq>");
      SendStanza(text.CStr());
    }
  }
  record.Close();
  if (raiseEvent) {
    FireEndTransfer(record.direction, record.sid.CStr(), record.fileName.CStr(),
                    success && record.transferred >= record.size ? 1 : 0);
  }
  RemoveTransfer(&record);
  return 0;
}

int XmppClientEngine::SendFile(const char* to) {
  if (LocalFile.IsEmpty()) return SetErrorParts(kXmppLocalFileEmpty, "LocalFile cannot be empty.", nullptr, nullptr);
  ByteString recipient;
  int rc = QualifyJid(to, recipient);
  if (rc != 0) return rc;
  std::unique_ptr<XmppTransferFile> owned(new (std::nothrow) XmppTransferFile());
  if (owned == nullptr) return kOutOfMemory;
  XmppTransferFile& record = *owned;
  record.direction = 0;
  NextId(record.iqId);
  record.sid.Assign("XMPPFile");
  NextId(record.sid);
  rc = record.OpenForRead(LocalFile.CStr());
  if (rc != 0) return SetErrorParts(rc, "Cannot open LocalFile.", nullptr, nullptr);
  record.peer.CopyFrom(recipient);
  XmppJid target;
  rc = target.Set(recipient.CStr(), "", "");
  if (rc != 0) return rc;
  transfers.push_back(std::move(owned));
  int accept = 1;
  ByteString node;
  node.Assign(target.GetNode(0));
  FireStartTransfer(0, record.sid.CStr(), node.CStr(), target.domain.CStr(), target.resource.CStr(), record.fileName,
                    record.date.CStr(), record.size, accept);
  if (accept == 0) return EndTransfer(record, "", false, true, true);
  if (record.fileName.IsEmpty()) {
    EndTransfer(record, "", false, true, true);
    return SetErrorParts(kXmppFileTransferError, "Cannot send file: filename cannot be empty.", nullptr, nullptr);
  }
  ByteString text("<iq type='set' id='");
  text.AppendString(record.iqId);
  text.AppendText("' to='");
  XmppAppendEscaped(recipient.CStr(), text);
  text.AppendText("' from='");
  XmppAppendEscaped(jid.GetFull(1), text);
  text.AppendText("'><si xmlns='http://jabber.org/protocol/si' id='");
  text.AppendString(record.sid);
  text.AppendText("' profile='http://jabber.org/protocol/si/profile/file-transfer'>"
                  "<file xmlns='http://jabber.org/protocol/si/profile/file-transfer' name='");
  XmppAppendEscaped(record.fileName.CStr(), text);
  if (!record.date.IsEmpty()) {
    text.AppendText("' date='");
    XmppAppendEscaped(record.date.CStr(), text);
  }
  text.AppendText("' size='");
  text.AppendInt64(record.size);
  text.AppendText("'/><feature xmlns='http://jabber.org/protocol/feature-neg'><x xmlns='jabber:x:data' type='form'>"
                  "<field var='stream-method' type='list-single'>"
                  "<option><value>http://jabber.org/protocol/ibb</value></option></field></x></feature></si></iq>");
  rc = SendStanza(text.CStr());
  if (rc != 0) {
    ByteString kept;
    kept.CopyFrom(lastErrorText);
    EndTransfer(record, "", false, true, true);
    lastErrorText.CopyFrom(kept);
  }
  return rc;
}

int XmppClientEngine::HandleSiIq(const char* id, const char* type, const char* from) {
  ByteString peer;
  peer.Assign(ReplyTarget(from));
  if (std::strcmp(type, "result") == 0) {
    const int index = FindTransfer(id, false, 0);
    if (index < 0) {
      FireError(kXmppFileTransferError, "XMPP file transfer protocol error: Unknown file transfer session.");
      return SendIqError(id, peer.CStr(), "item-not-found");
    }
    XmppTransferFile& record = *transfers[index];
    if (stanza.Select("/iq/si/feature/x/field") != 0) {
      FireError(kXmppFileTransferError, "XMPP file transfer protocol error: Miss field element.");
      return SendIqError(id, peer.CStr(), "service-unavailable");
    }
    const char* field = stanza.GetContents();
    if (field == nullptr || std::strstr(field, kIbbNs) == nullptr) return SendIqError(id, peer.CStr(), "");
    record.peer.CopyFrom(peer);
    record.iqId.Clear();
    NextId(record.iqId);
    ByteString text("<iq from='");
    XmppAppendEscaped(jid.GetFull(1), text);
    text.AppendText("' to='");
    XmppAppendEscaped(peer.CStr(), text);
    text.AppendText("' id='");
    text.AppendString(record.iqId);
    text.AppendText("' type='set'><open xmlns='http://jabber.org/protocol/ibb' sid='");
    text.AppendString(record.sid);
    text.AppendText("' block-size='");
    text.AppendInt(BlockSize);
    text.AppendText("'/></iq>");
    record.streamOpen = true;
    return SendStanza(text.CStr());
  }
  if (std::strcmp(type, "set") != 0) return 0;
  std::unique_ptr<XmppTransferFile> owned(new (std::nothrow) XmppTransferFile());
  if (owned == nullptr) {
    FireError(kOutOfMemory, "Out of memory.");
    return SendIqError(id, peer.CStr(), "resource-constraint");
  }
  XmppTransferFile& record = *owned;
  record.direction = 1;
  record.peer.CopyFrom(peer);
  record.iqId.Assign(id);
  if (stanza.Select("/iq/si") == 0) record.sid.Assign(stanza.Attribute("id"));
  transfers.push_back(std::move(owned));
  const char* condition = "bad-request";
  bool started = false;
  if (stanza.Select("/iq/si/file") == 0) {
    LastComponent(stanza.Attribute("name"), record.fileName);
    record.date.Assign(stanza.Attribute("date"));
    record.size = std::strtoll(stanza.Attribute("size"), nullptr, 10);
    const char* field = nullptr;
    if (stanza.Select("/iq/si/feature/x/field") != 0) {
      FireError(kXmppFileTransferError, "XMPP file transfer protocol error: Miss field element.");
    } else if ((field = stanza.GetContents()) == nullptr || std::strstr(field, kIbbNs) == nullptr) {
      condition = "service-unavailable";
      FireError(kXmppFileTransferError, "XMPP file transfer protocol error: Cannot found IBB protocol.");
    } else {
      XmppJid sender;
      sender.Set(peer.CStr(), "", "");
      ByteString node;
      node.Assign(sender.GetNode(0));
      int accept = 1;
      started = true;
      FireStartTransfer(1, record.sid.CStr(), node.CStr(), sender.domain.CStr(), sender.resource.CStr(),
                        record.fileName, record.date.CStr(), record.size, accept);
      // A name the host returned is reduced like the peer's.
      ByteString chosen;
      LastComponent(record.fileName.CStr(), chosen);
      record.fileName.CopyFrom(chosen);
      if (accept == 0) {
        condition = "not-acceptable";
      } else if (record.fileName.IsEmpty()) {
        FireError(kXmppFileTransferError, "Cannot send file: filename cannot be empty.");
        condition = "not-acceptable";
      } else {
        ByteString text("<iq from='");
        XmppAppendEscaped(jid.GetFull(1), text);
        text.AppendText("' to='");
        XmppAppendEscaped(peer.CStr(), text);
        text.AppendText("' id='");
        XmppAppendEscaped(id, text);
        text.AppendText("' type='result'><si xmlns='http://jabber.org/protocol/si'>"
                        "<feature xmlns='http://jabber.org/protocol/feature-neg'><x xmlns='jabber:x:data' "
                        "type='submit'><field var='stream-method'><value>http://jabber.org/protocol/ibb</value>"
                        "</field></x></feature></si></iq>");
        return SendStanza(text.CStr());
      }
    }
  }
  SendIqError(id, peer.CStr(), condition);
  return EndTransfer(record, peer.CStr(), false, started, true);
}

int XmppClientEngine::SendNextBlock(XmppTransferFile& record, const char* peer) {
  ByteString block;
  const int want = BlockSize > 0 ? BlockSize : 0;
  int got = 0;
  if (want > 0) {
    if (block.Resize(want) != 0) return EndTransfer(record, peer, false, true, true);
    if (record.file.ReadSome(block.MutableData(), want, got) != 0) return EndTransfer(record, peer, false, true, true);
  }
  if (got == 0) return EndTransfer(record, peer, true, true, true);
  record.transferred += got;
  const int percent = record.size == 0 ? -1 : static_cast<int>(record.transferred * 100 / record.size);
  int cancel = 0;
  FireTransfer(0, record.sid.CStr(), record.fileName.CStr(), record.transferred, percent, "", 0, cancel);
  if (cancel != 0) return EndTransfer(record, peer, false, true, true);
  record.iqId.Clear();
  NextId(record.iqId);
  ByteString text("<iq from='");
  XmppAppendEscaped(jid.GetFull(1), text);
  text.AppendText("' to='");
  XmppAppendEscaped(peer, text);
  text.AppendText("' id='");
  text.AppendString(record.iqId);
  text.AppendText("' type='set'><data xmlns='http://jabber.org/protocol/ibb' sid='");
  text.AppendString(record.sid);
  text.AppendText("' seq='");
  text.AppendInt(record.seq);
  text.AppendText("'>");
  text.AppendBase64(block.Data(), got, 0, 0, 0);
  text.AppendText("</data></iq>");
  ++record.seq;
  const int rc = SendStanza(text.CStr());
  if (rc != 0) EndTransfer(record, peer, false, true, true);
  return rc;
}

int XmppClientEngine::HandleIbbIq(const char* id, const char* from) {
  ByteString peer;
  peer.Assign(ReplyTarget(from));
  ByteString sid;
  sid.Assign(stanza.Attribute("sid"));
  ByteString child;
  child.Assign(stanza.parser.Document().GetLocalName());
  const int index = FindTransfer(sid.CStr(), true, 1);
  // Only the peer that offered the transfer may drive it.
  if (index < 0 || strcasecmp(transfers[index]->peer.CStr(), peer.CStr()) != 0) {
    FireError(kXmppFileTransferError, "XMPP file transfer protocol error: Unknown file transfer session.");
    return SendIqError(id, peer.CStr(), "item-not-found");
  }
  XmppTransferFile& record = *transfers[index];
  bool refuse = false;
  if (child.EqualsBytes("open", 4)) {
    record.blockSize = std::atoi(stanza.Attribute("block-size"));
    const int rc = record.OpenForWrite(LocalDirectory.CStr(), Overwrite);
    if (rc == kFileCannotCreate && !Overwrite) {
      FireError(kXmppLocalFileExists, "LocalFile exists and Overwrite is set to False.");
    }
    refuse = rc != 0;
  } else if (child.EqualsBytes("data", 4)) {
    const char* seq = stanza.Attribute("seq");
    ByteString bytes;
    bytes.Assign(stanza.parser.Document().GetText());
    bytes.DecodeBase64(0, 0, 1);
    // Blocks come in order and no larger than the sender announced.
    if (*seq == '\0' || std::atoi(seq) != record.seq || (record.blockSize > 0 && bytes.Length() > record.blockSize)) {
      FireError(kXmppFileTransferError, "XMPP file transfer protocol error: Unexpected data block.");
      refuse = true;
    } else {
      ++record.seq;
      const int64_t done = record.transferred + bytes.Length();
      const int percent = record.size == 0 ? -1 : static_cast<int>(done * 100 / (record.size > 0 ? record.size : 1));
      int cancel = 0;
      FireTransfer(1, record.sid.CStr(), record.fileName.CStr(), done, percent, bytes.Data(), bytes.Length(), cancel);
      if (cancel != 0) {
        refuse = true;
      } else {
        record.transferred = done;
        if (record.file.IsOpen() && record.file.Write(bytes.Data(), bytes.Length()) != 0) refuse = true;
      }
    }
  } else if (child.EqualsBytes("close", 5)) {
    EndTransfer(record, peer.CStr(), true, true, false);
  } else {
    return 0;
  }
  if (refuse) {
    SendIqError(id, peer.CStr(), "not-acceptable");
    return EndTransfer(record, peer.CStr(), false, true, true);
  }
  ByteString text("<iq from='");
  XmppAppendEscaped(jid.GetFull(1), text);
  text.AppendText("' to='");
  XmppAppendEscaped(peer.CStr(), text);
  text.AppendText("' id='");
  XmppAppendEscaped(id, text);
  text.AppendText("' type='result'/>");
  return SendStanza(text.CStr());
}

}  // namespace velquor
