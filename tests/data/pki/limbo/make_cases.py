#!/usr/bin/env python3
# Writes limbo_cases.txt, the cases of limbo-subset.json in a line format the
# chain-validation test reads: "id", "expect", "peer_name" (kind and value),
# optional "time" and "max_chain_depth", then "trusted", "untrusted" and
# "peer" sections of PEM blocks, and "end".
import json
import os

here = os.path.dirname(os.path.abspath(__file__))
cases = json.load(open(os.path.join(here, "limbo-subset.json")))["testcases"]
with open(os.path.join(here, "limbo_cases.txt"), "w") as out:
    for case in cases:
        out.write("id %s\n" % case["id"])
        out.write("expect %s\n" % case["expected_result"])
        name = case["expected_peer_name"]
        out.write("peer_name %s %s\n" % (name["kind"], name["value"]))
        if case.get("validation_time"):
            out.write("time %s\n" % case["validation_time"])
        if case.get("max_chain_depth") is not None:
            out.write("max_chain_depth %d\n" % case["max_chain_depth"])
        for section, pems in (("trusted", case["trusted_certs"]),
                              ("untrusted", case["untrusted_intermediates"]),
                              ("peer", [case["peer_certificate"]])):
            out.write(section + "\n")
            for pem in pems:
                out.write(pem.strip() + "\n")
        out.write("end\n")
