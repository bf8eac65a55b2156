// The firewall rows of a component whose engine is a TcpClientSocket: one
// description-table splice, so every connecting component reads and writes
// FirewallType, FirewallHost, FirewallPort, FirewallUser and FirewallPassword
// through its engine's FirewallTunnel the same way.
//
//   constexpr PropertyInfo<E> kProperties[] = {
//       ...
//       VELQUOR_FIREWALL_PROPERTIES(TCPCLIENT)
//       ...
//   };
//
// The rows are numbered by VELQUOR_<Comp>_PROP_FIREWALL<MEMBER>; the table
// stays ordered by name, so the splice goes where "Firewall..." sorts.
// FirewallAutoDetect is accepted and always reads 0: the tunnel takes its
// settings only from these rows.
#pragma once

#include <cstdint>

#include "foundation/frame/component_api.h"
#include "foundation/frame/member_id.h"
#include "net/firewall_tunnel.h"

#define VELQUOR_FIREWALL_PROPERTIES(Comp)                                                                \
  {VELQUOR_PROP(Comp, FIREWALLAUTODETECT, "FirewallAutoDetect"), ::velquor::PropertyKind::kBool,         \
   [](auto&, int, ::velquor::PropertyValue& o) { return ::velquor::Number(o, 0); },                      \
   [](auto&, int, const ::velquor::PropertyValue&) { return 0; }, nullptr},                              \
  {VELQUOR_PROP(Comp, FIREWALLTYPE, "FirewallType"), ::velquor::PropertyKind::kInt,                      \
   [](auto& e, int, ::velquor::PropertyValue& o) { return ::velquor::Number(o, e.tunnel.FirewallType); }, \
   [](auto& e, int, const ::velquor::PropertyValue& v) {                                                 \
     return e.tunnel.SetFirewallType(static_cast<int>(v.number));                                        \
   },                                                                                                    \
   nullptr},                                                                                             \
  {VELQUOR_PROP(Comp, FIREWALLHOST, "FirewallHost"), ::velquor::PropertyKind::kString,                   \
   [](auto& e, int, ::velquor::PropertyValue& o) {                                                       \
     return ::velquor::Text(o, e.tunnel.GetFirewallHostAddress());                                       \
   },                                                                                                    \
   [](auto& e, int, const ::velquor::PropertyValue& v) { return e.tunnel.SetFirewallHost(v.data); },     \
   nullptr},                                                                                             \
  {VELQUOR_PROP(Comp, FIREWALLPASSWORD, "FirewallPassword"), ::velquor::PropertyKind::kString,           \
   [](auto& e, int, ::velquor::PropertyValue& o) {                                                       \
     return ::velquor::Text(o, e.tunnel.Read().FirewallPassword.CStr());                                        \
   },                                                                                                    \
   [](auto& e, int, const ::velquor::PropertyValue& v) { return e.tunnel.SetFirewallPassword(v.data); }, \
   nullptr},                                                                                             \
  {VELQUOR_PROP(Comp, FIREWALLPORT, "FirewallPort"), ::velquor::PropertyKind::kInt,                      \
   [](auto& e, int, ::velquor::PropertyValue& o) { return ::velquor::Number(o, e.tunnel.FirewallPort); }, \
   [](auto& e, int, const ::velquor::PropertyValue& v) {                                                 \
     e.tunnel.FirewallPort = static_cast<int32_t>(v.number);                                             \
     return 0;                                                                                           \
   },                                                                                                    \
   nullptr},                                                                                             \
  {VELQUOR_PROP(Comp, FIREWALLUSER, "FirewallUser"), ::velquor::PropertyKind::kString,                   \
   [](auto& e, int, ::velquor::PropertyValue& o) {                                                       \
     return ::velquor::Text(o, e.tunnel.Read().FirewallUser.CStr());                                     \
   },                                                                                                    \
   [](auto& e, int, const ::velquor::PropertyValue& v) { return e.tunnel.SetFirewallUser(v.data); },     \
   nullptr},
