# The peer of smtp_bench's small messages: for each line read from its
# input, smtplib sends the same message count times on one connection to the
# sink and prints the seconds from the connect to the end of QUIT; the end
# of the input ends it.
import smtplib, sys, time

port, count = int(sys.argv[1]), int(sys.argv[2])
msg = ("To: bo@y.example\r\nFrom: ann@x.example\r\nSubject: Small\r\n"
       "Date: Tue, 14 Nov 2023 22:13:20 GMT\r\nMessage-Id: <small@bench.example>\r\n\r\nA short note.\r\n")
for _ in sys.stdin:
    start = time.monotonic()
    s = smtplib.SMTP("127.0.0.1", port)
    for _ in range(count):
        s.sendmail("ann@x.example", ["bo@y.example"], msg)
    s.quit()
    print("SECONDS", time.monotonic() - start, flush=True)
