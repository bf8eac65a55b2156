#!/usr/bin/env python3
"""Canonical form of JSON documents, one per input line, as read by Python's
json module (the oracle of the JSON corpus test). Objects keep member order
and duplicate names; numbers keep their text.

  { K<hex name>:value , ... }  [ v , ... ]  S<hex utf-8>  N<number text>  T F Z
"""
import json
import sys


class Num(str):
    pass


def canon(v):
    if isinstance(v, tuple):
        return "{" + ",".join("K" + k.encode("utf-8").hex() + ":" + canon(x) for k, x in v[1]) + "}"
    if isinstance(v, list):
        return "[" + ",".join(canon(x) for x in v) + "]"
    if isinstance(v, Num):
        return "N" + str(v)
    if isinstance(v, str):
        return "S" + v.encode("utf-8").hex()
    if v is True:
        return "T"
    if v is False:
        return "F"
    return "Z"


def load(text):
    return json.loads(text, object_pairs_hook=lambda pairs: ("obj", pairs), parse_int=Num, parse_float=Num)


if __name__ == "__main__":
    for line in sys.stdin.buffer.read().decode("utf-8").split("\n"):
        if line:
            print(canon(load(line)))
