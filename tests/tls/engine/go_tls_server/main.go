// A TLS server of Go's crypto/tls for the engine's handshake tests: it
// listens on 127.0.0.1 (port chosen by the system, printed as "PORT n"),
// takes one connection (or the count given), reads one line and answers with
// what it negotiated and the line.
//
// Arguments: certificate file, key file, highest version ("12" or "13"),
// comma list of curves in preference order (x25519, p256, p384, p521), and
// optionally the number of connections to serve one after another.
package main

import (
	"bufio"
	"crypto/tls"
	"fmt"
	"net"
	"os"
	"strings"
)

func main() {
	if len(os.Args) != 5 && len(os.Args) != 6 {
		fmt.Println("usage: server cert key 12|13 curves [connections]")
		os.Exit(2)
	}
	connections := 1
	if len(os.Args) == 6 {
		fmt.Sscan(os.Args[5], &connections)
	}
	certificate, err := tls.LoadX509KeyPair(os.Args[1], os.Args[2])
	if err != nil {
		fmt.Println("certificate:", err)
		os.Exit(1)
	}
	config := &tls.Config{
		Certificates: []tls.Certificate{certificate},
		NextProtos:   []string{"h2", "http/1.1"},
		MinVersion:   tls.VersionTLS12,
	}
	if os.Args[3] == "12" {
		config.MaxVersion = tls.VersionTLS12
	}
	curves := map[string]tls.CurveID{"x25519": tls.X25519, "p256": tls.CurveP256, "p384": tls.CurveP384,
		"p521": tls.CurveP521}
	for _, name := range strings.Split(os.Args[4], ",") {
		if curve, ok := curves[name]; ok {
			config.CurvePreferences = append(config.CurvePreferences, curve)
		}
	}
	listener, err := tls.Listen("tcp", "127.0.0.1:0", config)
	if err != nil {
		fmt.Println("listen:", err)
		os.Exit(1)
	}
	fmt.Printf("PORT %d\n", listener.Addr().(*net.TCPAddr).Port)
	os.Stdout.Sync()
	for i := 0; i < connections; i++ {
		serve(listener)
	}
}

// One connection: the handshake, one line in, the answer out.
func serve(listener net.Listener) {
	connection, err := listener.Accept()
	if err != nil {
		fmt.Println("accept:", err)
		os.Exit(1)
	}
	conn := connection.(*tls.Conn)
	defer conn.Close()
	if err := conn.Handshake(); err != nil {
		fmt.Println("handshake:", err)
		os.Exit(1)
	}
	state := conn.ConnectionState()
	line, err := bufio.NewReader(conn).ReadString('\n')
	if err != nil {
		fmt.Println("read:", err)
		os.Exit(1)
	}
	fmt.Fprintf(conn, "version=%04x cipher=%04x alpn=%s line=%s", state.Version, state.CipherSuite,
		state.NegotiatedProtocol, line)
	fmt.Println("served resumed=", state.DidResume)
}
