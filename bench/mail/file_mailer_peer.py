# The peer of file_mailer_bench: Python's email package composes a message
# with the file as its attachment and smtplib sends it to the sink. Prints
# the peak resident size above the size before the file was read, in KiB.
import resource, smtplib, sys
from email.message import EmailMessage

path, port = sys.argv[1], int(sys.argv[2])
idle = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
msg = EmailMessage()
msg["From"] = "ann@x.example"
msg["To"] = "bo@y.example"
msg["Subject"] = "Benchmark"
msg.set_content("The file is attached.")
with open(path, "rb") as f:
    msg.add_attachment(f.read(), maintype="application", subtype="octet-stream", filename="data.bin")
with smtplib.SMTP("127.0.0.1", port) as s:
    s.send_message(msg)
print("PEAK_KIB", resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - idle)
