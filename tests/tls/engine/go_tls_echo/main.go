// A TLS echo server of Go's crypto/tls: it listens on 127.0.0.1 (port
// chosen by the system, printed as "PORT n"), and for each of the given
// number of connections, one after another, writes back every byte it
// reads until the client closes. Go sets TCP_NODELAY on its side.
//
// Arguments: certificate file, key file, number of connections.
package main

import (
	"crypto/tls"
	"fmt"
	"io"
	"net"
	"os"
)

func main() {
	if len(os.Args) != 4 {
		fmt.Println("usage: echo cert key connections")
		os.Exit(2)
	}
	connections := 0
	fmt.Sscan(os.Args[3], &connections)
	certificate, err := tls.LoadX509KeyPair(os.Args[1], os.Args[2])
	if err != nil {
		fmt.Println("certificate:", err)
		os.Exit(1)
	}
	config := &tls.Config{Certificates: []tls.Certificate{certificate}, MinVersion: tls.VersionTLS12}
	listener, err := tls.Listen("tcp", "127.0.0.1:0", config)
	if err != nil {
		fmt.Println("listen:", err)
		os.Exit(1)
	}
	fmt.Printf("PORT %d\n", listener.Addr().(*net.TCPAddr).Port)
	os.Stdout.Sync()
	for i := 0; i < connections; i++ {
		connection, err := listener.Accept()
		if err != nil {
			fmt.Println("accept:", err)
			os.Exit(1)
		}
		io.Copy(connection, connection)
		connection.Close()
	}
}
