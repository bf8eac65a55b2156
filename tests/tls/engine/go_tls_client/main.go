// A TLS client of Go's crypto/tls for the server engine's handshake tests:
// it connects to 127.0.0.1, checks the server's chain for "localhost",
// sends one line, reads the server's answer and prints what it negotiated
// and the answer ("version=0304 cipher=1301 peer=CN answer=..."), or the
// step that failed.
//
// Arguments: host:port, root certificate file, version ("12" or "13"),
// and optionally a client certificate file and its key file.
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
		fmt.Println("usage: client host:port root.pem 12|13 [cert key]")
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
	dialer := &net.Dialer{Timeout: 5 * time.Second}
	conn, err := tls.DialWithDialer(dialer, "tcp", os.Args[1], config)
	if err != nil {
		fmt.Println("handshake:", err)
		os.Exit(1)
	}
	defer conn.Close()
	conn.SetDeadline(time.Now().Add(10 * time.Second))
	if _, err := fmt.Fprint(conn, "from go\n"); err != nil {
		fmt.Println("write:", err)
		os.Exit(1)
	}
	answer, err := bufio.NewReader(conn).ReadString('\n')
	if err != nil {
		fmt.Println("read:", err)
		os.Exit(1)
	}
	state := conn.ConnectionState()
	peer := ""
	if len(state.PeerCertificates) > 0 {
		peer = state.PeerCertificates[0].Subject.CommonName
	}
	fmt.Printf("version=%04x cipher=%04x peer=%s answer=%s", state.Version, state.CipherSuite, peer, answer)
}
