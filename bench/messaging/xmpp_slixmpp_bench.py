#!/usr/bin/python3
# The peer side of xmpp_bench: python3-slixmpp logs in two accounts to the
# bench's prosody (no TLS), then sends COUNT chat messages from the first to
# the second and prints the milliseconds from the first send until the
# second has received them all.
#
#   xmpp_slixmpp_bench.py PORT COUNT
import asyncio
import logging
import sys
import time

import slixmpp

port, count = int(sys.argv[1]), int(sys.argv[2])


class Account(slixmpp.ClientXMPP):
    def __init__(self, jid, password):
        super().__init__(jid, password)
        self.ready = asyncio.get_event_loop().create_future()
        self.received = 0
        self.done = asyncio.get_event_loop().create_future()
        self.add_event_handler("session_start", self.start)
        self.add_event_handler("message", self.message)

    async def start(self, _):
        self.send_presence()
        await self.get_roster()
        self.ready.set_result(True)

    def message(self, msg):
        if msg["type"] in ("chat", "normal"):
            self.received += 1
            if self.received == count and not self.done.done():
                self.done.set_result(True)


async def run():
    alice = Account("alice@localhost", "secret1")
    bob = Account("bob@localhost", "s3cr3t")
    for a in (alice, bob):
        a.connect(("127.0.0.1", port), disable_starttls=True, force_starttls=False)
    await asyncio.wait_for(asyncio.gather(alice.ready, bob.ready), 30)
    started = time.monotonic()
    for i in range(count):
        alice.send_message(mto=bob.boundjid.full, mbody="message number %d" % i, mtype="chat")
    await asyncio.wait_for(bob.done, 120)
    print("elapsed_ms %.3f" % ((time.monotonic() - started) * 1000), flush=True)
    alice.disconnect()
    bob.disconnect()


logging.basicConfig(level=logging.ERROR)
asyncio.get_event_loop().run_until_complete(run())
