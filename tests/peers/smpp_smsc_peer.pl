#!/usr/bin/perl
# A scripted SMSC on Net::SMPP (libnet-smpp-perl) for the SMPP engine tests.
# Usage: smpp_smsc_peer.pl ADDRESS SCRIPT LOG
# Listens on ADDRESS with a port the system picks, prints "PORT n", accepts
# one connection and runs SCRIPT, one command a line:
#   expect            read the next PDU and log it
#   respond [STATUS]  answer the PDU read last (message_id "id<seq>")
#   respond_seq N [STATUS]  answer the PDU read with sequence number N
#   serve N           N times: read a PDU, log it, answer it
#   enquire_link      send an enquire_link, do not wait
#   deliver K=V ...   send a deliver_sm (short_message and tlv values in hex)
#   raw HEX           write raw bytes
#   multi_resp STATUS... answer the last submit_multi with these failures
#   flood N           N enquire_links in one write
#   sleep MS          pause
#   close             close the connection and end
# Each PDU read is one log line: "<cmd> seq=<n> <field>=<value>...", text
# fields as they are, short_message and the TLVs in hexadecimal, and
# "body=<hex>" with the whole body.
use strict;
use warnings;
use Net::SMPP;
use Time::HiRes qw(usleep);
use IO::Select;

my ($address, $script, $logfile) = @ARGV;
open(my $log, '>', $logfile) or die "log: $!";
$log->autoflush(1);
my $listen = Net::SMPP->new_listen($address, port => 0, timeout => 20, smpp_version => 0x34)
  or die "listen: $!";
print "PORT ", $listen->sockport, "\n";
STDOUT->flush;
$SIG{ALRM} = sub { exit 3 };
alarm 60;
my $c = $listen->accept or die "accept: $!";
open(my $in, '<', $script) or die "script: $!";
my @lines = <$in>;
my $last;
my %read;  # the PDUs read, by sequence number

my %names = (
  0x80000000 => 'generic_nack', 1 => 'bind_receiver', 2 => 'bind_transmitter', 3 => 'query_sm',
  4 => 'submit_sm', 5 => 'deliver_sm', 6 => 'unbind', 7 => 'replace_sm', 8 => 'cancel_sm',
  9 => 'bind_transceiver', 0x15 => 'enquire_link', 0x21 => 'submit_multi', 0x103 => 'data_sm',
);

sub name_of {
  my ($cmd) = @_;
  my $base = $cmd & 0x7fffffff;
  my $n = $names{$cmd} // $names{$base} // sprintf('cmd_%x', $cmd);
  $n .= '_resp' if ($cmd & 0x80000000) && $cmd != 0x80000000;
  return $n;
}

sub log_pdu {
  my ($pdu) = @_;
  my @fields = (name_of($pdu->{cmd}), "seq=$pdu->{seq}", "status=$pdu->{status}");
  for my $k (qw(system_id password system_type interface_version addr_ton addr_npi address_range service_type
                source_addr destination_addr number_of_dests esm_class priority_flag registered_delivery data_coding
                message_id)) {
    push @fields, "$k=" . (ref $pdu->{$k} ? '' : $pdu->{$k}) if defined $pdu->{$k} && !ref $pdu->{$k};
  }
  push @fields, 'short_message=' . unpack('H*', $pdu->{short_message}) if defined $pdu->{short_message};
  for my $tag (0x0424, 0x020c, 0x020e, 0x020f) {
    push @fields, sprintf('tlv%04x=', $tag) . unpack('H*', $pdu->{$tag}) if defined $pdu->{$tag};
  }
  push @fields, 'body=' . unpack('H*', $pdu->{data});
  print $log join(' ', @fields), "\n";
}

sub read_one {
  my $pdu = $c->read_pdu();
  if (!defined $pdu) { print $log "EOF\n"; exit 0; }
  log_pdu($pdu);
  $last = $pdu;
  # Responses carry the centre's own numbers: only requests are answered by number.
  $read{$pdu->{seq}} = $pdu unless $pdu->{cmd} & 0x80000000;
  return $pdu;
}

sub respond {
  my ($pdu, $status) = @_;
  $status //= 0;
  my $cmd = $pdu->{cmd};
  my %a = (seq => $pdu->{seq}, status => $status);
  if ($cmd == 9) { $c->bind_transceiver_resp(%a, system_id => 'smsc'); }
  elsif ($cmd == 2) { $c->bind_transmitter_resp(%a, system_id => 'smsc'); }
  elsif ($cmd == 1) { $c->bind_receiver_resp(%a, system_id => 'smsc'); }
  elsif ($cmd == 4) { $c->submit_sm_resp(%a, message_id => "id$pdu->{seq}"); }
  elsif ($cmd == 0x21) { $c->submit_multi_resp(%a, message_id => "id$pdu->{seq}", destination_addr => [],
                                               error_status_code => [0]); }
  elsif ($cmd == 0x103) { $c->data_sm_resp(%a, message_id => "id$pdu->{seq}"); }
  elsif ($cmd == 0x15) { $c->enquire_link_resp(%a); }
  elsif ($cmd == 6) { $c->unbind_resp(%a); }
  elsif ($cmd == 8) { $c->cancel_sm_resp(%a); }
  elsif ($cmd == 7) { $c->replace_sm_resp(%a); }
  elsif ($cmd == 3) {
    $c->query_sm_resp(%a, message_id => $pdu->{message_id}, final_date => '270101120000000+',
                      message_state => 2, error_code => 0);
  }
  else { $c->generic_nack(%a); }
}

for my $line (@lines) {
  chomp $line;
  next if $line =~ /^\s*$/;
  my ($op, @args) = split ' ', $line;
  if ($op eq 'expect') { read_one(); }
  elsif ($op eq 'respond') { respond($last, $args[0]); }
  elsif ($op eq 'respond_seq') { respond($read{$args[0]} // die("no PDU seq=$args[0]"), $args[1]); }
  elsif ($op eq 'serve') {
    for (1 .. $args[0]) { my $p = read_one(); respond($p, 0) unless ($p->{cmd} & 0x80000000); }
  }
  elsif ($op eq 'enquire_link') { $c->enquire_link(async => 1); }
  elsif ($op eq 'deliver') {
    my %a = map { split /=/, $_, 2 } @args;
    my %p = (async => 1, source_addr => $a{source_addr} // '4711', destination_addr => $a{destination_addr} // '42',
             esm_class => $a{esm_class} // 0, data_coding => $a{data_coding} // 0,
             short_message => pack('H*', $a{short_message} // ''));
    $p{receipted_message_id} = $a{receipted_message_id} . "\0" if defined $a{receipted_message_id};
    $p{message_payload} = pack('H*', $a{message_payload}) if defined $a{message_payload};
    $c->deliver_sm(%p);
  }
  elsif ($op eq 'raw') { $c->syswrite(pack('H*', $args[0])); }
  elsif ($op eq 'multi_resp') {
    $c->submit_multi_resp(seq => $last->{seq}, message_id => "id$last->{seq}",
                          destination_addr => [map { "bad$_" } 0 .. $#args], error_status_code => [@args]);
  }
  elsif ($op eq 'flood') {
    # N enquire_links written in blocks while their answers are read, so
    # that neither side stalls on a full socket buffer.
    my ($n, $sent, $got) = ($args[0], 0, 0);
    my $sel = IO::Select->new($c);
    my $pending = '';
    my $end = time + 100;
    while (($sent < $n || $got < 16 * $n) && time < $end) {
      if ($pending eq '' && $sent < $n) {
        my $block = $n - $sent < 4096 ? $n - $sent : 4096;
        $pending = join '', map { pack('NNNN', 16, 0x15, 0, $sent + $_) } 1 .. $block;
        $sent += $block;
      }
      my ($r, $w) = IO::Select->select($sel, $pending ne '' ? $sel : undef, undef, 1);
      if ($r && @$r) {
        my $buf;
        my $k = sysread($c, $buf, 1 << 20);
        last if !$k;
        $got += $k;
      }
      if ($w && @$w && $pending ne '') {
        my $k = syswrite($c, $pending);
        substr($pending, 0, $k, '') if $k;
      }
    }
    print $log "flood sent=$sent answered=" . int($got / 16) . "\n";
  }
  elsif ($op eq 'sleep') { usleep($args[0] * 1000); }
  elsif ($op eq 'close') { close $c; exit 0; }
  else { die "unknown command $op"; }
}
# Answer whatever else comes until the client closes.
while (1) { my $p = read_one(); respond($p, 0) unless ($p->{cmd} & 0x80000000); }
