// A TLS client of Go's crypto/tls for the server engine's handshake tests:
// it connects to 127.0.0.1, checks the server's chain for "localhost",
// sends one line, reads the server's answer and prints what it negotiated
// and the answer ("version=0304 cipher=1301 peer=CN answer=..."), or the
// step that failed.
//
// Arguments: host:port, root certificate file, version ("12" or "13"; "13r"
// connects twice through one ClientSessionCache and adds "resumed=" for the
// second connection), and optionally a client certificate file and its key
// file.
package main

import (
	"bufio"
	"crypto/tls"
	"crypto/x509"
	"fmt"
	"net"
	"os"
	"time"
)

func main() {
	if len(os.Args) != 4 && len(os.Args) != 6 {
		fmt.Println("usage: client host:port root.pem 12|13|13r [cert key]")
		os.Exit(2)
	}
	pem, err := os.ReadFile(os.Args[2])
	if err != nil {
		fmt.Println("root:", err)
		os.Exit(1)
	}
	roots := x509.NewCertPool()
	if !roots.AppendCertsFromPEM(pem) {
		fmt.Println("root: no certificate")
		os.Exit(1)
	}
	config := &tls.Config{ServerName: "localhost", RootCAs: roots, MinVersion: tls.VersionTLS12}
	if os.Args[3] == "12" {
		config.MaxVersion = tls.VersionTLS12
	} else {
		config.MinVersion = tls.VersionTLS13
	}
	if len(os.Args) == 6 {
		certificate, err := tls.LoadX509KeyPair(os.Args[4], os.Args[5])
		if err != nil {
			fmt.Println("certificate:", err)
			os.Exit(1)
		}
		config.Certificates = []tls.Certificate{certificate}
	}
	resume := os.Args[3] == "13r"
	if resume {
		config.ClientSessionCache = tls.NewLRUClientSessionCache(4)
		if line, ok := talk(config); !ok {
			fmt.Print(line)
			os.Exit(1)
		}
	}
	line, ok := talk(config)
	fmt.Print(line)
	if !ok {
		os.Exit(1)
	}
}

// One connection: the line to print, and whether it got through.
func talk(config *tls.Config) (string, bool) {
	dialer := &net.Dialer{Timeout: 5 * time.Second}
	conn, err := tls.DialWithDialer(dialer, "tcp", os.Args[1], config)
	if err != nil {
		return fmt.Sprintln("handshake:", err), false
	}
	defer conn.Close()
	conn.SetDeadline(time.Now().Add(10 * time.Second))
	if _, err := fmt.Fprint(conn, "from go\n"); err != nil {
		return fmt.Sprintln("write:", err), false
	}
	answer, err := bufio.NewReader(conn).ReadString('\n')
	if err != nil {
		return fmt.Sprintln("read:", err), false
	}
	state := conn.ConnectionState()
	peer := ""
	if len(state.PeerCertificates) > 0 {
		peer = state.PeerCertificates[0].Subject.CommonName
	}
	line := fmt.Sprintf("version=%04x cipher=%04x peer=%s answer=%s", state.Version, state.CipherSuite, peer, answer)
	if config.ClientSessionCache != nil {
		line = fmt.Sprintf("resumed=%v %s", state.DidResume, line)
	}
	return line, true
}
