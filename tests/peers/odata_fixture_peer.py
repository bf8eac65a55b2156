#!/usr/bin/python3
"""OData fixture service for the OData client tests, on 127.0.0.1 at a port
the system picks (printed as "PORT <n>"). Every request is logged to the
file given as argv[1] as the lines "REQ <method> <raw target>", one
"H <name>: <value>" per header and "B <body>"; argv[2] is the number of
seconds after which the service stops by itself.

Routes (the first path segment picks the version):
  /v2/...  Atom, DataServiceVersion 2.0;NetFx; $metadata in the version 2 form
  /v3/...  Atom, DataServiceVersion 3.0; verbose JSON when Accept asks for it
  /v4/...  JSON (odata.metadata=full), OData-Version 4.0; $metadata version 4
  /v1/...  DataServiceVersion 1.0;NetFx: verbose JSON when asked, else Atom
  /err/404, /err/500, /err/500empty, /err/xml (200 with an error document),
  /redirect (302 to /v4/Products)
/v4/People(N)/Friends (N 7 to 13) is routed on the raw path split at "/",
as routers do: a path whose "/" or key syntax was encoded is not found.
/v4/Roaming has one entry and an @odata.nextLink to the same service on
127.0.0.2 (a second listener, "PORT2 <n>"), which gives the second page;
with hop=1 in the query the link goes to /hop/v4/Roaming there, which
redirects (302) to that page on the same listener.
Products has three entries in pages of two: the first page links to the
second with a skip token, the second has no next link.
/v4/People has seven entries, IDs 7 to 13, in pages of three, with minimal
metadata: those of odd ID carry an @odata.id of their own (urn:people:N).
Its next links keep what is left of $top and are written in the form the
query's "style" picks: token ($skiptoken=oN), encoded (%24skiptoken=oN) or
skip ($skip=N).
"""
import json
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, unquote

LOG = sys.argv[1]
LIFETIME = float(sys.argv[2]) if len(sys.argv) > 2 else 60
LOCK = threading.Lock()

PRODUCTS = [(1, "Bread", "2.5"), (2, "Milk", "3.5"), (3, "Wine", "20.0")]
PEOPLE = [(7 + i, n) for i, n in enumerate(["Ann", "Bob", "Cy", "Di", "Ed", "Flo", "Gus"])]
# Decoded once from the link the token is "2+1 &x", which the client sends
# back encoded as 2%2B1%20%26x.
TOKEN_IN_LINK = "2%2B1%20%26x"

ATOM_NS = ('xmlns="http://www.w3.org/2005/Atom" '
           'xmlns:d="http://schemas.microsoft.com/ado/2007/08/dataservices" '
           'xmlns:m="http://schemas.microsoft.com/ado/2007/08/dataservices/metadata"')

V2_METADATA = """<?xml version="1.0" encoding="utf-8"?>
<edmx:Edmx Version="1.0" xmlns:edmx="http://schemas.microsoft.com/ado/2007/06/edmx">
 <edmx:DataServices m:DataServiceVersion="2.0" xmlns:m="http://schemas.microsoft.com/ado/2007/08/dataservices/metadata">
  <Schema Namespace="Shop" xmlns="http://schemas.microsoft.com/ado/2008/09/edm">
   <EntityType Name="Product">
    <Key><PropertyRef Name="ID"/></Key>
    <Property Name="ID" Type="Edm.Int32" Nullable="false"/>
    <Property Name="Name" Type="Edm.String"/>
    <NavigationProperty Name="Category" Relationship="Shop.Product_Category" FromRole="Product" ToRole="Category"/>
   </EntityType>
   <EntityType Name="Category">
    <Key><PropertyRef Name="ID"/></Key>
    <Property Name="ID" Type="Edm.Int32" Nullable="false"/>
   </EntityType>
   <Association Name="Product_Category">
    <End Role="Product" Type="Shop.Product" Multiplicity="*"/>
    <End Role="Category" Type="Shop.Category" Multiplicity="0..1"/>
   </Association>
   <EntityContainer Name="ShopContainer" m:IsDefaultEntityContainer="true">
    <EntitySet Name="Products" EntityType="Shop.Product"/>
    <EntitySet Name="Categories" EntityType="Shop.Category"/>
   </EntityContainer>
  </Schema>
 </edmx:DataServices>
</edmx:Edmx>"""

V4_METADATA = """<?xml version="1.0" encoding="utf-8"?>
<edmx:Edmx Version="4.0" xmlns:edmx="http://docs.oasis-open.org/odata/ns/edmx">
 <edmx:DataServices>
  <Schema Namespace="Shop" xmlns="http://docs.oasis-open.org/odata/ns/edm">
   <EntityType Name="Product">
    <Key><PropertyRef Name="ID"/></Key>
    <Property Name="ID" Type="Edm.Int32" Nullable="false"/>
    <Property Name="Name" Type="Edm.String"/>
    <NavigationProperty Name="Category" Type="Shop.Category" Partner="Products">
     <ReferentialConstraint Property="CategoryID" ReferencedProperty="ID"/>
    </NavigationProperty>
   </EntityType>
   <EntityType Name="Category">
    <Key><PropertyRef Name="ID"/></Key>
    <Property Name="ID" Type="Edm.Int32" Nullable="false"/>
   </EntityType>
   <EntityContainer Name="Container">
    <EntitySet Name="Products" EntityType="Shop.Product"/>
   </EntityContainer>
  </Schema>
 </edmx:DataServices>
</edmx:Edmx>"""


def atom_entry(base, p):
    pid, name, price = p
    return (f'<entry><id>{base}/Products({pid})</id><title type="text">{name}</title>'
            f'<summary>product {pid}</summary><updated>2026-01-01T00:00:00Z</updated>'
            f'<link rel="edit" title="Product" href="Products({pid})" m:etag="W/&quot;{pid}&quot;"/>'
            f'<category term="Shop.Product" scheme="http://schemas.microsoft.com/ado/2007/08/dataservices/scheme"/>'
            f'<content type="application/xml"><m:properties><d:ID m:type="Edm.Int32">{pid}</d:ID>'
            f'<d:Name>{name}</d:Name><d:Price m:type="Edm.Decimal">{price}</d:Price></m:properties></content></entry>')


def page(query):
    second = ("$skiptoken=" + TOKEN_IN_LINK) in query
    return (PRODUCTS[2:], False) if second else (PRODUCTS[:2], True)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self, body):
        lines = [f"REQ {self.command} {self.path}"] + [f"H {k}: {v}" for k, v in self.headers.items()]
        lines.append("B " + body.replace("\n", "\\n"))
        with LOCK, open(LOG, "a") as f:
            f.write("\n".join(lines) + "\n")

    def reply(self, status, body, ctype, headers=()):
        data = body.encode() if isinstance(body, str) else body
        self.send_response(status)
        if data:
            self.send_header("Content-Type", ctype)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("utf-8", "replace") if length else ""
        self.record(body)
        target = self.path
        path, _, query = target.partition("?")
        path = unquote(path)
        base = f"http://127.0.0.1:{self.server.server_port}"
        version = path.split("/")[1] if path.count("/") >= 1 else ""
        accept = self.headers.get("Accept", "")

        if path == "/redirect":
            return self.reply(302, "", "", [("Location", base + "/v4/Products")])
        if path.startswith("/hop/"):
            return self.reply(302, "", "", [("Location", target[4:])])
        if path == "/err/404":
            return self.reply(404, "<error><message>no such thing</message></error>", "application/xml")
        if path == "/err/500":
            return self.reply(500, "\r\n Internal failure \r\n", "text/plain")
        if path == "/err/500empty":
            return self.reply(500, "", "")
        if path == "/err/xml":
            return self.reply(200, '<?xml version="1.0"?><error xmlns="http://schemas.microsoft.com/ado/2007/08/'
                              'dataservices/metadata"><code>42</code><message>Bad</message></error>',
                              "application/xml")

        vheaders = {"v1": [("DataServiceVersion", "1.0;NetFx")], "v2": [("DataServiceVersion", "2.0;NetFx")],
                    "v3": [("DataServiceVersion", "3.0")], "v4": [("OData-Version", "4.0")]}.get(version, [])
        rest = path[len(version) + 2:]
        segments = target.partition("?")[0].split("/")
        if version == "v4" and len(segments) == 4 and segments[3] == "Friends":
            friend = segments[2]
            if not (friend.startswith("People(") and friend.endswith(")")):
                return self.reply(404, "", "")
            doc = {"@odata.context": f"{base}/v4/$metadata#People", "value": [
                {"ID": i, "Name": n} for i, n in PEOPLE[:2]]}
            return self.reply(200, json.dumps(doc), "application/json;odata.metadata=minimal", vheaders)
        if version == "v4" and rest == "Roaming":
            second = "page=2" in query
            doc = {"@odata.context": f"{base}/v4/$metadata#People",
                   "value": [{"ID": 8 if second else 7, "Name": "Bob" if second else "Ann"}]}
            if not second:
                hop = "/hop" if "hop=1" in query else ""
                doc["@odata.nextLink"] = f"http://127.0.0.2:{SECOND_PORT[0]}{hop}/v4/Roaming?$skiptoken=r2&page=2"
            return self.reply(200, json.dumps(doc), "application/json;odata.metadata=minimal", vheaders)
        if rest == "$metadata":
            doc = V4_METADATA if version == "v4" else V2_METADATA
            return self.reply(200, doc, "application/xml", vheaders)
        if rest == "" and version in ("v2", "v3"):
            return self.reply(200, f'<?xml version="1.0"?><service xml:base="{base}/{version}/" '
                              'xmlns="http://www.w3.org/2007/app" xmlns:atom="http://www.w3.org/2005/Atom">'
                              '<workspace><atom:title>Default</atom:title><collection href="Products">'
                              '<atom:title>Products</atom:title></collection></workspace></service>',
                              "application/atomsvc+xml", vheaders)
        root = f"{base}/{version}"
        if self.command in ("PUT", "PATCH", "MERGE", "DELETE"):
            return self.reply(204, "", "", vheaders + [("ETag", 'W/"99"')])
        if self.command == "POST":
            if version == "v4":
                return self.reply(201, json.dumps({"@odata.context": root + "/$metadata#Products/$entity",
                                                   "@odata.id": root + "/Products(4)", "ID": 4, "Name": "New"}),
                                  "application/json;odata.metadata=full", vheaders)
            return self.reply(201, f'<?xml version="1.0"?><entry {ATOM_NS}>'
                              + atom_entry(root, (4, "New", "1.0"))[7:], "application/atom+xml", vheaders)

        if rest.startswith("Products(") and rest.endswith(")"):
            pid = int(rest[9:-1])
            p = PRODUCTS[pid - 1]
            if version == "v4":
                return self.reply(200, json.dumps({
                    "@odata.context": root + "/$metadata#Products/$entity", "@odata.id": f"{root}/Products({pid})",
                    "@odata.etag": f'W/"{pid}"', "@odata.editLink": f"Products({pid})",
                    "ID": pid, "Name": p[1], "Price": float(p[2])}),
                    "application/json;odata.metadata=full", vheaders)
            return self.reply(200, f'<?xml version="1.0"?><entry {ATOM_NS}>' + atom_entry(root, p)[7:],
                              "application/atom+xml", vheaders)
        if version == "v4" and rest == "People":
            q = {k: v[0] for k, v in parse_qs(query).items()}
            style = q.get("style", "token")
            offset = int(q["$skiptoken"][1:]) if "$skiptoken" in q else int(q.get("$skip", 0))
            top = int(q["$top"]) if "$top" in q else None
            left = len(PEOPLE) - offset if top is None else min(top, len(PEOPLE) - offset)
            items = PEOPLE[offset:offset + min(3, left)]
            doc = {"@odata.context": root + "/$metadata#People", "value": []}
            for i, n in items:
                item = {"ID": i, "Name": n}
                if i % 2:
                    item["@odata.id"] = f"urn:people:{i}"
                doc["value"].append(item)
            if len(items) < left:
                at = offset + len(items)
                mark = {"token": f"$skiptoken=o{at}", "encoded": f"%24skiptoken=o{at}", "skip": f"$skip={at}"}[style]
                link = f"{root}/People?{mark}&style={style}"
                if top is not None:
                    link += f"&$top={top - len(items)}"
                doc["@odata.nextLink"] = link
            return self.reply(200, json.dumps(doc), "application/json;odata.metadata=minimal", vheaders)
        if rest == "Products":
            items, more = page(query)
            if version == "v4":
                doc = {"@odata.context": root + "/$metadata#Products",
                       "value": [{"@odata.id": f"{root}/Products({i})", "@odata.etag": f'W/"{i}"',
                                  "@odata.editLink": f"Products({i})", "ID": i, "Name": n, "Price": float(pr)}
                                 for i, n, pr in items]}
                if more:
                    doc["@odata.nextLink"] = f"{root}/Products?$skiptoken={TOKEN_IN_LINK}&$top=2"
                return self.reply(200, json.dumps(doc), "application/json;odata.metadata=full;charset=utf-8",
                                  vheaders)
            if "odata=verbose" in accept:
                d = {"results": [{"__metadata": {"uri": f"{root}/Products({i})", "type": "Shop.Product",
                                                 "etag": f'W/"{i}"'},
                                  "Category": {"__deferred": {"uri": f"{root}/Products({i})/Category"}},
                                  "ID": i, "Name": n, "Price": pr} for i, n, pr in items]}
                if more:
                    d["__next"] = f"{root}/Products?$skiptoken={TOKEN_IN_LINK}"
                return self.reply(200, json.dumps({"d": d}), "application/json;odata=verbose;charset=utf-8",
                                  vheaders)
            feed = (f'\ufeff<?xml version="1.0" encoding="utf-8"?><feed xml:base="{root}/" {ATOM_NS}>'
                    f'<id>{root}/Products</id><title type="text">Products</title>'
                    f'<updated>2026-01-01T00:00:00Z</updated><link rel="self" title="Products" href="Products"/>')
            feed += "".join(atom_entry(root, p) for p in items)
            if more:
                feed += f'<link rel="next" href="{root}/Products?$skiptoken={TOKEN_IN_LINK}&amp;$top=2"/>'
            feed += "</feed>"
            return self.reply(200, feed.encode("utf-8"), "application/atom+xml;charset=utf-8", vheaders)
        return self.reply(404, "", "")

    do_GET = do_POST = do_PUT = do_PATCH = do_MERGE = do_DELETE = handle_any


SECOND_PORT = [0]


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    second = ThreadingHTTPServer(("127.0.0.2", 0), Handler)
    second.daemon_threads = True
    SECOND_PORT[0] = second.server_port
    threading.Thread(target=second.serve_forever, daemon=True).start()
    threading.Timer(LIFETIME, server.shutdown).start()
    threading.Timer(LIFETIME, second.shutdown).start()
    print("PORT2", second.server_port, flush=True)
    print("PORT", server.server_port, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
