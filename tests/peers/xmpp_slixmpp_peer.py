#!/usr/bin/python3
# The second XMPP account of the XMPP tests, in python3-slixmpp: logs in to
# the test's prosody without TLS, authorizes subscription requests and asks
# for its own to the other account, and sends or receives one file by stream
# initiation over an in-band bytestream. Each step it sees is printed as one
# line for the test to wait for.
#
#   xmpp_slixmpp_peer.py PORT JID PASSWORD PEER_FULL_JID MODE [FILE]
#   MODE: "receive" (write the offered file to FILE), "send" (offer FILE
#   once the peer is online), "refuse" (decline every offer), "idle".
import asyncio
import logging
import sys

import slixmpp
from slixmpp.plugins.xep_0096.stanza import File
from slixmpp.xmlstream.handler import CoroutineCallback
from slixmpp.xmlstream.matcher import StanzaPath

port, jid, password, peer, mode = sys.argv[1:6]
path = sys.argv[6] if len(sys.argv) > 6 else ""


def say(*parts):
    print(" ".join(str(p) for p in parts), flush=True)


class Peer(slixmpp.ClientXMPP):
    def __init__(self):
        super().__init__(jid, password)
        self.auto_authorize = True
        self.auto_subscribe = True
        self.sent = False
        for plugin in ("xep_0030", "xep_0047", "xep_0095", "xep_0096"):
            self.register_plugin(plugin)
        # This slixmpp registers its offer handler, a coroutine, as a plain
        # callback, which never runs it: registered again as a coroutine.
        self.remove_handler("SI Request")
        self.register_handler(CoroutineCallback("SI Request", StanzaPath("iq@type=set/si"),
                                                self["xep_0095"]._handle_request))
        self.add_event_handler("session_start", self.start)
        self.add_event_handler("presence_subscribe", lambda p: say("subscribe", p["from"].bare))
        self.add_event_handler("presence_subscribed", lambda p: say("subscribed", p["from"].bare))
        self.add_event_handler("presence_available", self.available)
        self.add_event_handler("changed_status", self.changed)
        self.add_event_handler("message", lambda m: say("message", m["from"], m["body"]))
        self.add_event_handler("si_request", self.offer)
        self.add_event_handler("ibb_stream_start", self.stream_start)

    async def start(self, _):
        self.send_presence()
        await self.get_roster()
        say("online", self.boundjid.full)

    def changed(self, presence):
        if presence["type"] in ("available", "chat", "away", "xa", "dnd"):
            say("status", presence["from"].full, presence["show"] or "-", presence["status"] or "-")

    def available(self, presence):
        say("presence", presence["from"].full, presence["show"] or "-", presence["status"] or "-")
        if mode == "send" and presence["from"].full == peer and not self.sent:
            self.sent = True
            asyncio.ensure_future(self.send_file())

    async def send_file(self):
        with open(path, "rb") as f:
            data = f.read()
        name = path.rsplit("/", 1)[-1]
        try:
            # This slixmpp's own offer writes the method options as plain
            # texts, which its form cannot take: the offer is made here.
            offered = File()
            offered["name"] = name
            offered["size"] = len(data)
            reply = await self["xep_0095"].offer(peer, sid="S1", profile=File.namespace, payload=offered,
                                                 methods=[{"value": "http://jabber.org/protocol/ibb"}])
        except slixmpp.exceptions.IqError as e:
            say("refused", e.iq["error"]["condition"])
            return
        say("accepted", reply["si"]["feature_neg"]["form"]["values"].get("stream-method", "?"))
        stream = await self["xep_0047"].open_stream(peer, sid="S1", block_size=613)
        await stream.sendall(data)
        await stream.close()
        say("sent", len(data))

    async def offer(self, iq):
        name = iq["si"]["file"]["name"]
        say("offer", iq["from"].full, name, iq["si"]["file"]["size"])
        if mode == "refuse":
            await self["xep_0095"].decline(iq["from"], iq["si"]["id"])
            return
        await self["xep_0095"].accept(iq["from"], iq["si"]["id"])

    def stream_start(self, stream):
        say("stream", stream.sid, stream.block_size)
        asyncio.ensure_future(self.receive(stream))

    async def receive(self, stream):
        data = await stream.gather()
        with open(path, "wb") as f:
            f.write(data)
        say("received", len(data))


logging.basicConfig(level=logging.ERROR)
xmpp = Peer()
xmpp.connect(("127.0.0.1", int(port)), disable_starttls=True, force_starttls=False)
# The test stops the peer; a bound run keeps a stray one from lingering.
xmpp.loop.run_until_complete(asyncio.sleep(60))
