// WebSocketClient: frames out (blocking and through the output queue of
// non-blocking mode), frames in (reassembly, control frames, inflation,
// line and single-packet modes).
#include <algorithm>
#include <cstring>

#include "crypto/random_source.h"
#include "foundation/io/file_handle.h"
#include "http/websocket/permessage_deflate.h"
#include "http/websocket/websocket_client.h"

namespace velquor {

// ---- Sending ----------------------------------------------------------------------

int WebSocketClient::SendFrame(const WebSocketFrame& frame) {
  ByteString nested;
  ByteString& wire = sending == 0 ? sendWire : nested;
  wire.ClearKeepCapacity();
  if (frame.SerializeAll(wire) != 0) return kOutOfMemory;
  return SendWire(wire);
}

int WebSocketClient::SendWire(const ByteString& wire) {
  while (sending != 0) {
    if (Wait(SelectWaitMillis, nullptr) == 0) return kInterrupted;
  }
  sending = 1;
  int rc = 0;
  if (!outputQueue.IsEmpty()) {
    rc = ProtocolClient::Send(outputQueue.Data(), outputQueue.Length(), false, 0);
    if (rc == 0) outputQueue.Clear();
  }
  // The whole message in one write.
  if (rc == 0) rc = ProtocolClient::Send(wire.Data(), wire.Length(), false, 0);
  sending = 0;
  return rc != 0 ? kWsSendFailed : 0;
}

int WebSocketClient::SendQueued(const char* data, int length) {
  if (!NonBlocking()) {
    int rc = 0;
    if (!outputQueue.IsEmpty()) {
      rc = ProtocolClient::Send(outputQueue.Data(), outputQueue.Length(), false, 0);
      if (rc != 0) return rc;
      outputQueue.Clear();
    }
    return data != nullptr && length > 0 ? ProtocolClient::Send(data, length, false, 0) : 0;
  }
  if (!outputQueue.IsEmpty()) {
    const int rc = TlsClientSocket::Send(outputQueue.Data(), outputQueue.Length(), 0);
    if (rc == kWsWouldBlock) {
      outputQueue.DropFront(BytesTaken());
      if (!outputQueue.IsEmpty()) {
        if (data != nullptr && length > 0 && outputQueue.AppendBytes(data, length) != 0) return kOutOfMemory;
        readyToSendWanted = 1;
        return kWsWouldBlock;
      }
    } else if (rc != 0) {
      if (data != nullptr && length > 0) outputQueue.AppendBytes(data, length);
      return rc;
    } else {
      outputQueue.Clear();
    }
  }
  if (data != nullptr && length > 0) {
    const int rc = TlsClientSocket::Send(data, length, 0);
    if (rc == kWsWouldBlock) {
      const int taken = BytesTaken();
      if (outputQueue.AppendBytes(data + taken, length - taken) != 0) return kOutOfMemory;
      readyToSendWanted = 1;
      return kWsWouldBlock;
    }
    if (rc != 0) return rc;
  }
  if (flushGuard == 0 && (state == kWsClientOpen || (state == kWsClientHandshaking && IsConnected()))) {
    return OnSocketWritable();
  }
  return 0;
}

int WebSocketClient::CompressPiece(const char* data, int length, bool first, bool last, ByteString& out) {
  const int rc = DeflateMessagePiece(deflater, clientNoContextTakeover != 0, first, last, data, length, out);
  return rc == 0 ? 0 : SetError(rc, rc == kOutOfMemory ? "Out of memory." : "Compression failed.");
}

int WebSocketClient::SendMessage(int opcode, const char* data, int length) {
  ByteString nested;
  ByteString& wire = sending == 0 ? sendWire : nested;
  wire.ClearKeepCapacity();
  if (deflateActive == 0) {
    if (WebSocketFrame::AppendMessageWire(wire, opcode, 0, 1, data, length, maxFrameSize) != 0) return kOutOfMemory;
    return SendWire(wire);
  }
  ByteString packed;
  if (int rc = CompressPiece(data, length, true, true, packed); rc != 0) return rc;
  if (WebSocketFrame::AppendMessageWire(wire, opcode, 1, 1, packed.Data(), packed.Length(), maxFrameSize) != 0)
    return kOutOfMemory;
  return SendWire(wire);
}

int WebSocketClient::SendBytes(const char* data, int length) {
  bytesSent = 0;
  if (int rc = SendQueued(nullptr, 0); rc != 0) return rc;
  if (data == nullptr || length < 0) length = 0;
  const int opcode = dataFormat != 0 ? dataFormat : WebSocketFrame::IsPrintableText(data, 0, length) ? kWsText : kWsBinary;
  if (!NonBlocking() || length == 0) {
    // An empty message is one frame without payload, in either mode.
    StartDeadline();
    if (int rc = SendMessage(opcode, data, length); rc != 0) return rc;
    bytesSent = length;
    return 0;
  }
  if (int rc = SendQueued(nullptr, 0); rc != 0) return rc;
  ByteString wire;
  ByteString packed;
  while (bytesSent < length) {
    int chunk = length - bytesSent;
    if (maxFrameSize > 0 && chunk > maxFrameSize) chunk = maxFrameSize;
    if (messageLength > 0 && chunk > messageLength - messageOffset) chunk = messageLength - messageOffset;
    const bool first = messageOffset == 0;
    const bool last = messageLength <= 0 || messageOffset + chunk >= messageLength;
    const char* body = data + bytesSent;
    int bodyLength = chunk;
    if (deflateActive != 0) {
      // The pieces of a message are one stream; RSV1 marks its first frame.
      if (int rc = CompressPiece(data + bytesSent, chunk, first, last, packed); rc != 0) return rc;
      body = packed.Data();
      bodyLength = packed.Length();
    }
    bytesSent += chunk;
    if (messageLength > 0) messageOffset = last ? 0 : messageOffset + chunk;
    wire.ClearKeepCapacity();
    if (WebSocketFrame::AppendFrameWire(wire, last ? 1 : 0, deflateActive != 0 && first ? 1 : 0,
                                        first ? opcode : kWsContinuation, 1, body, bodyLength) != 0)
      return kOutOfMemory;
    const int rc = SendQueued(wire.Data(), wire.Length());
    if (rc != 0) return rc;
    if (!outputQueue.IsEmpty()) break;
  }
  return 0;
}

int WebSocketClient::SendText(const char* text) {
  if (text == nullptr) text = "";
  const int length = static_cast<int>(std::strlen(text));
  bytesSent = 0;
  if (int rc = SendMessage(kWsText, text, length); rc != 0) return rc;
  bytesSent = length;
  return 0;
}

int WebSocketClient::SendFile(const char* name) {
  if (name == nullptr || name[0] == 0) return SetError(3, "You must provide the name of a file to send.");
  if (NonBlocking()) return SetError(kWsNotNonBlocking, "This operation cannot be performed in a non-blocking manner.");
  const int pieceSize = maxFrameSize > 0 ? maxFrameSize : 131072;
  ByteString buffer;
  if (buffer.Resize(pieceSize) != 0) return SetError(kOutOfMemory, "Out of memory.");
  bytesSent = 0;
  FileHandle file;
  if (file.OpenForRead(name, 0) != 0) {
    ByteString text;
    text.AppendFormat("Could not open file \"%s\".", name);
    return SetError(3, text.CStr());
  }
  const int opcode = dataFormat == 0 ? kWsBinary : dataFormat;
  const int64_t size = file.Size();
  int rc = 0;
  StartDeadline();
  if (deflateActive == 0) {
    // A piece goes out once the next one has been read, so the last frame
    // carries fin.
    WebSocketFrame frame;
    ByteString held;
    bool haveHeld = false;
    int frameOpcode = opcode;
    for (;;) {
      int got = 0;
      rc = file.ReadSome(buffer.MutableData(), pieceSize, got);
      if (rc != 0) break;
      if (haveHeld) {
        rc = frame.Reset(13, frameOpcode, 1, held.Data(), 0, held.Length(), -1);
        if (rc == 0) {
          frame.fin = got == 0 ? 1 : 0;
          rc = SendFrame(frame);
        }
        if (rc != 0) break;
        bytesSent += held.Length();
        frameOpcode = kWsContinuation;
        haveHeld = false;
      }
      if (got == 0) break;
      if ((rc = held.Assign(buffer.Data(), got)) != 0) break;
      haveHeld = true;
    }
  } else {
    ByteString whole;
    if (whole.Resize(static_cast<int>(size)) != 0) {
      rc = SetError(kOutOfMemory, "Out of memory.");
    } else if (size > 0) {
      rc = file.Read(whole.MutableData(), static_cast<int>(size));
    }
    if (rc == 0) rc = SendMessage(opcode, whole.Data(), whole.Length());
    if (rc == 0) bytesSent = static_cast<int32_t>(size);
  }
  file.Close();
  return rc;
}

int WebSocketClient::SendControl(int opcode, const ByteString& payload) {
  WebSocketFrame frame;
  if (int rc = frame.Reset(13, opcode, 1, payload.Data(), 0, payload.Length(), -1); rc != 0) return rc;
  return SendFrame(frame);
}

int WebSocketClient::SendClose(int code, const char* reason) {
  WebSocketFrame frame;
  if (frame.SetClose(13, code, reason != nullptr ? reason : "", 1) != 0) return kOutOfMemory;
  return SendFrame(frame);
}

int WebSocketClient::Ping() {
  if (state != kWsClientOpen) return SetError(kWsNotConnected, "Action impossible while not connected.");
  lastPong.Clear();
  uint8_t random[4];
  RandomSource().Fill(random, 0, 4);
  ByteString payload;
  if (payload.Assign(random, 4) != 0) return kOutOfMemory;
  if (int rc = SendControl(kWsPing, payload); rc != 0) return rc;
  StartDeadline();
  while (!lastPong.EqualsBytes(payload.Data(), payload.Length())) {
    if (state != kWsClientOpen) return SetError(kWsNotConnected, "The connection is disconnected.");
    if (Wait(SelectWaitMillis, nullptr) == 0) return kInterrupted;
  }
  return 0;
}

int WebSocketClient::ChangeLineMode(bool on) {
  if (LineMode() == on) return 0;
  if (on) {
    lineSplitter.terminator.Assign("\r\n");
  } else {
    lineSplitter.terminator.Clear();
  }
  return DeliverLines();
}

int WebSocketClient::DeliverLines() {
  ByteString record;
  for (;;) {
    record.ClearKeepCapacity();
    int found = 0;
    if (lineSplitter.ReadLine(record, found) != 0 || record.IsEmpty()) return 0;
    RaiseDataIn(0, record.Data(), record.Length(), 0, found);
  }
}

int WebSocketClient::OnSocketWritable() {
  if (state == kWsClientOpen && flushGuard == 0 && !outputQueue.IsEmpty()) {
    flushGuard = 1;
    SendQueued(nullptr, 0);
    flushGuard = 0;
  }
  if (state != kWsClientOpen && state != kWsClientHandshaking) return 0;
  if (state == kWsClientHandshaking || readyToSendWanted == 0 || !outputQueue.IsEmpty()) {
    // The socket level still runs its writability steps (TLS output), but
    // ReadyToSend waits for an open connection that wants it.
    readyToSendQuiet = true;
    const int rc = HttpClientEngine::OnSocketWritable();
    readyToSendQuiet = false;
    return rc;
  }
  readyToSendWanted = 0;
  return HttpClientEngine::OnSocketWritable();
}

int WebSocketClient::Wait(int millis, void* target) {
  if (NonBlocking() && !outputQueue.IsEmpty() && flushGuard == 0) {
    flushGuard = 1;
    SendQueued(nullptr, 0);
    flushGuard = 0;
  }
  return HttpClientEngine::Wait(millis, target);
}

// ---- Receiving ----------------------------------------------------------------------

int WebSocketClient::FinishClose(int code, const char* reason) {
  ByteString text;
  text.Assign(reason != nullptr ? reason : "");
  OnWebSocketClosed(code, text.CStr());
  state = kWsClientClosed;
  TlsClientSocket::SetConnected(false, 0);
  return 0;
}

int WebSocketClient::HandleControl(WebSocketFrame& frame, bool& stop) {
  ByteString data;
  if (frame.AppendMessageData(data) != 0) return kOutOfMemory;
  if (frame.opcode == kWsClose) {
    stop = true;
    if (state != kWsClientClosing) {
      state = kWsClientClosing;
      closeCode = 1000;
      closeReason.Assign("Normal Closure");
      if (data.Length() >= 2) {
        closeCode = (static_cast<unsigned char>(data[0]) << 8) | static_cast<unsigned char>(data[1]);
        const char* reason = data.Data() + 2;
        const int reasonLength = static_cast<int>(strnlen(reason, static_cast<size_t>(data.Length() - 2)));
        if (reasonLength > 0) {
          closeReason.Assign(reason, reasonLength);
        } else {
          closeReason.Assign(WebSocketFrame::CloseCodeText(closeCode));
        }
      }
      SendClose(1000, "Normal Closure");
    }
    return FinishClose(closeCode, closeReason.CStr());
  }
  if (frame.opcode == kWsPong) {
    lastPong.CopyFrom(data);
    FirePing(lastPong.Data(), lastPong.Length(), 1);
    return 0;
  }
  FirePing(data.Data(), data.Length(), 0);
  return SendControl(kWsPong, data);
}

int WebSocketClient::FailConnection() {
  const int code = receiveFrame.closeCode != 0 ? receiveFrame.closeCode : kWsCloseProtocolError;
  ByteString text;
  text.AppendFormat("Protocol error: %s.", receiveFrame.errorText);
  SetError(kWebSocketProtocolError, text.CStr());
  FireError(kWebSocketProtocolError, text.CStr());
  StopDirectReceive();
  receiveBuffer.Clear();
  receiveFrame.Clear();
  if (state == kWsClientOpen) {
    state = kWsClientClosing;
    closeCode = code;
    closeReason.Assign(WebSocketFrame::CloseCodeText(code));
    SendClose(code, closeReason.CStr());
  }
  FinishClose(closeCode, closeReason.CStr());
  return kWebSocketProtocolError;
}

int WebSocketClient::HandleData(bool complete) {
  const bool compressed = deflateActive != 0 && receiveFrame.rsv1 != 0;
  const char* bytes = nullptr;
  int count = 0;
  if (complete && !compressed && receiveFrame.FragmentCount() == 0) {
    // A message of one frame is delivered from the frame itself.
    bytes = receiveFrame.payload.Data();
    count = receiveFrame.payload.Length();
  } else {
    deliverData.ClearKeepCapacity();
    int rc = complete ? receiveFrame.AppendMessageData(deliverData) : receiveFrame.AppendLastFragmentData(deliverData);
    if (rc != 0) return kOutOfMemory;
    if (compressed) {
      if (compressedPending.AppendBytes(deliverData.Data(), deliverData.Length()) != 0) return kOutOfMemory;
      if (!complete) {
        receiveFrame.ClearLastFragmentData();
        return 0;
      }
      ZlibCodec::AppendMessageTail(compressedPending);
      // What a message may inflate to: 16 MiB, or 100 times its compressed
      // bytes when that is more, as a compressed HTTP body; never past what
      // a buffer holds. Past it, or not inflating, the connection fails.
      inflater.MaxOutput = std::min<int64_t>(
          kWsMaxPayload, std::max<int64_t>(kInflateFloor, kMaxInflateRatio * compressedPending.Length()));
      const uint8_t* plain = nullptr;
      int plainLength = 0;
      rc = inflater.Decompress(compressedPending.Data(), compressedPending.Length(), plain, plainLength);
      compressedPending.ClearKeepCapacity();
      if (rc != 0) {
        const bool tooLarge = inflater.DecompressPassedMaxOutput();
        inflater.Reset();
        receiveFrame.closeCode = tooLarge ? kWsCloseMessageTooBig : kWsCloseInvalidData;
        receiveFrame.errorText = tooLarge ? "compressed message that inflates past the bound of what a message may "
                                            "inflate to"
                                          : "compressed message that does not inflate";
        return FailConnection();
      }
      if (deliverData.Assign(plain, plainLength) != 0) return kOutOfMemory;
      if (serverNoContextTakeover != 0) inflater.Reset();
    }
    bytes = deliverData.Data();
    count = deliverData.Length();
  }
  if (receiveFrame.opcode == kWsText) {
    const bool utf8 = textCheck.Feed(bytes, count) && (!complete || textCheck.AtBoundary());
    if (complete || !utf8) textCheck.Reset();
    if (!utf8) {
      receiveFrame.closeCode = kWsCloseInvalidData;
      receiveFrame.errorText = "text message that is not UTF-8";
      return FailConnection();
    }
  }
  if (count > 0 || complete) {
    if (!LineMode()) {
      RaiseDataIn(receiveFrame.opcode, bytes, count, complete ? 1 : 0, 0);
    } else {
      lineSplitter.Append(bytes, count);
      DeliverLines();
    }
    if (singlePacketMode != 0) {
      dataInText.AppendBytes(bytes, count);
      dataInEom = complete ? 1 : 0;
      SetAcceptData(false);
    }
  }
  if (complete) {
    receiveFrame.Clear();
  } else {
    receiveFrame.ClearLastFragmentData();
  }
  return 0;
}

int WebSocketClient::OnDataIn(char* data, int length, bool eol) {
  dataInText.Clear();
  if (state == kWsClientHandshaking || state == kWsClientClosed) return HttpClientEngine::OnDataIn(data, length, eol);
  // With nothing held from before, frames are parsed from the data as it
  // came and only what is left over is kept; otherwise the data joins what
  // is held. The consumed bytes leave the buffer once.
  const char* storage = receiveFrame.payload.Data();
  const bool inPayload = data != nullptr && length > 0 && data >= storage &&
                         data < storage + receiveFrame.payload.Capacity() + 1;
  if (inPayload) {
    // Read straight into the payload's storage: taken in place when it
    // continues the payload, as plain data otherwise.
    const bool inPlace = data == storage + receiveFrame.payload.Length() && receiveBuffer.IsEmpty() &&
                         receiveFrame.state == kWsExpectPayload && receiveFrame.FragmentCount() == 0;
    if (!inPlace && receiveBuffer.AppendBytes(data, length) != 0) return SetError(kOutOfMemory, "Out of memory.");
  }
  const bool direct = receiveBuffer.IsEmpty();
  if (!direct && !inPayload && length > 0 && receiveBuffer.AppendBytes(data, length) != 0) {
    return SetError(kOutOfMemory, "Out of memory.");
  }
  const auto input = [&]() {
    return direct ? reinterpret_cast<const unsigned char*>(data) : receiveBuffer.Bytes();
  };
  const auto inputLength = [&]() {
    return direct ? (data != nullptr && length > 0 ? length : 0) : receiveBuffer.Length();
  };
  int offset = 0;
  int rc = 0;
  for (;;) {
    const int before = offset;
    rc = receiveFrame.Parse(input(), offset, inputLength());
    if (rc == kWebSocketProtocolError) return FailConnection();
    if (rc != 0) break;
    // A data message held for delivery (BufferMessage, or compressed until
    // it inflates) is bounded as one frame is.
    const bool held = bufferMessage != 0 || (deflateActive != 0 && receiveFrame.rsv1 != 0);
    if (held && (receiveFrame.opcode & 0x08) == 0 &&
        compressedPending.Length() + receiveFrame.HeldPayloadBytes() > heldMessageLimit) {
      receiveFrame.closeCode = kWsCloseMessageTooBig;
      receiveFrame.errorText = "message held for delivery past the bound of what a message may hold";
      return FailConnection();
    }
    bool stop = false;
    WebSocketFrame* control = receiveFrame.ControlFrame();
    if (control != nullptr && control->state == kWsMessageComplete) {
      rc = HandleControl(*control, stop);
      if (!stop) receiveFrame.ClearControlFrame();
    } else if (receiveFrame.state == kWsMessageComplete && (receiveFrame.opcode & 0x08) != 0) {
      rc = HandleControl(receiveFrame, stop);
      if (!stop) receiveFrame.Clear();
    } else if (receiveFrame.state == kWsMessageComplete) {
      rc = HandleData(true);
    } else if (receiveFrame.IsDeliverable() && bufferMessage == 0) {
      rc = HandleData(false);
    }
    if (stop) return rc;
    // A message that failed the connection (text that is not UTF-8): the
    // receive state is gone with it.
    if (rc == kWebSocketProtocolError) return rc;
    if (rc != 0) break;
    if (offset == before || offset >= inputLength() || !GetAcceptData() || state == kWsClientClosed) break;
  }
  if (!direct) {
    if (offset > 0) receiveBuffer.DropFrontKeepCapacity(offset);
  } else if (offset < inputLength() && receiveBuffer.AppendBytes(data + offset, inputLength() - offset) != 0) {
    return SetError(kOutOfMemory, "Out of memory.");
  }
  if (rc == 0) ReceivePayloadDirectly();
  return rc;
}

void WebSocketClient::ReceivePayloadDirectly() {
  StopDirectReceive();
  // A long unmasked frame of a message of one frame, with nothing held
  // before it: the socket reads its payload into the payload's storage, so
  // that no copy of it is made here. The storage grows to take what one
  // read takes.
  ByteString& payload = receiveFrame.payload;
  const WebSocketFrame& f = receiveFrame;
  const int have = payload.Length();
  const int64_t missing = f.payloadLength - have;
  if (tlsActive || state != kWsClientOpen || !GetAcceptData() || !receiveBuffer.IsEmpty() ||
      f.state != kWsExpectPayload || f.masked != 0 || f.FragmentCount() != 0 || (f.opcode & 0x08) != 0 ||
      missing < kDirectReceiveMinimum) {
    return;
  }
  const int want = have + static_cast<int>(missing < kMaxReceiveRoom ? missing : kMaxReceiveRoom);
  if (payload.Capacity() < want) {
    // Grown with its length, then back to it: a length the inline storage
    // could hold would give the block up, so such a start is put back into
    // the emptied block instead.
    char start[ByteString::kInlineSize + 1];
    const bool shortStart = have <= ByteString::kInlineSize;
    if (shortStart) std::memcpy(start, payload.Data(), static_cast<size_t>(have));
    if (payload.Resize(want) != 0) return;
    if (shortStart) {
      payload.ClearKeepCapacity();
      if (payload.AppendBytes(start, have) != 0) return;
    } else {
      payload.Resize(have);
    }
  }
  unsplitBytes = missing;
  unsplitInto = &payload;
  // The count lets the socket wake this reader per large block, not per
  // segment, while the frame comes fast.
  ExpectBytes(missing);
}

void WebSocketClient::StopDirectReceive() {
  if (unsplitInto != &receiveFrame.payload) return;
  unsplitInto = nullptr;
  unsplitBytes = 0;
}

}  // namespace velquor
