/* VelquorCardDAV: the CardDAV client component for Objective-C hosts. Finds
 * the address books of an account (listAddressbooks:), creates, renames and
 * deletes them, and reads and writes vCard contacts: the contact properties
 * (formattedName, names, the address, e-mail, language, phone-number and
 * custom-property groups ...) are the current contact that createContact:,
 * updateContact: and exportVCF write and that getContact:, importVCF: and
 * getAddressbookReport: fill.
 *
 *   VelquorCardDAV* dav = [VelquorCardDAV carddav];
 *   dav.delegate = watcher;             // onContactDetails::::, ...
 *   dav.user = @"alice";
 *   dav.password = secret;
 *   [dav listAddressbooks:@"https://dav.example/"];
 *   dav.formattedName = @"Bob";
 *   dav.UID = @"urn:uuid:bob";
 *   [dav createContact:[[dav addressbookURL:0] stringByAppendingString:@"bob.vcf"]];
 *   [dav getAddressbookReport:[dav addressbookURL:0]];  // onContactDetails:::: per contact
 *
 * The groups take the index first; an index outside a group fails with 432.
 * updateAddressbook:: sends the display name and description of one entry
 * of the address-book group (202 "Invalid Addressbook index" outside it).
 * onRedirect:: and onSSLServerAuthentication::::: answer through their int*
 * (0 refuses). */
#ifndef VELQUOR_CARDDAV_OBJC_H
#define VELQUOR_CARDDAV_OBJC_H

#import "VelquorBinding.h"
#import "VelquorBlocks.h"
#include "velquor/web/carddav.h"

#define VELQUOR_CARDDAV_PROPERTIES(X)                                                                        \
  X(INT, RW, addressbookCount, AddressbookCount, VELQUOR_CARDDAV_PROP_ADDRESSBOOKCOUNT)                      \
  X(STR, IRW, addressbookCTag, AddressbookCTag, VELQUOR_CARDDAV_PROP_ADDRESSBOOKCTAG)                        \
  X(STR, IRW, addressbookDescription, AddressbookDescription, VELQUOR_CARDDAV_PROP_ADDRESSBOOKDESCRIPTION)   \
  X(STR, IRW, addressbookDisplayName, AddressbookDisplayName, VELQUOR_CARDDAV_PROP_ADDRESSBOOKDISPLAYNAME)   \
  X(INT, IRO, addressbookPropertyCount, AddressbookPropertyCount, VELQUOR_CARDDAV_PROP_ADDRESSBOOKPROPERTYCOUNT) \
  X(INT, IRW, addressbookPropertyIndex, AddressbookPropertyIndex, VELQUOR_CARDDAV_PROP_ADDRESSBOOKPROPERTYINDEX) \
  X(STR, IRO, addressbookPropertyName, AddressbookPropertyName, VELQUOR_CARDDAV_PROP_ADDRESSBOOKPROPERTYNAME) \
  X(STR, IRO, addressbookPropertyValue, AddressbookPropertyValue, VELQUOR_CARDDAV_PROP_ADDRESSBOOKPROPERTYVALUE) \
  X(STR, IRW, addressbookURL, AddressbookURL, VELQUOR_CARDDAV_PROP_ADDRESSBOOKURL)                           \
  X(INT, RW, addressCount, AddressCount, VELQUOR_CARDDAV_PROP_ADDRESSCOUNT)                                  \
  X(STR, IRW, addressAttribute, AddressAttribute, VELQUOR_CARDDAV_PROP_ADDRESSATTRIBUTE)                     \
  X(STR, IRW, addressName, AddressName, VELQUOR_CARDDAV_PROP_ADDRESSNAME)                                    \
  X(STR, IRW, addressValue, AddressValue, VELQUOR_CARDDAV_PROP_ADDRESSVALUE)                                 \
  X(STR, RW, anniversaryAttribute, AnniversaryAttribute, VELQUOR_CARDDAV_PROP_ANNIVERSARYATTRIBUTE)          \
  X(STR, RW, anniversaryName, AnniversaryName, VELQUOR_CARDDAV_PROP_ANNIVERSARYNAME)                         \
  X(STR, RW, anniversaryValue, AnniversaryValue, VELQUOR_CARDDAV_PROP_ANNIVERSARYVALUE)                      \
  X(STR, RW, authorization, Authorization, VELQUOR_CARDDAV_PROP_AUTHORIZATION)                               \
  X(INT, RW, authScheme, AuthScheme, VELQUOR_CARDDAV_PROP_AUTHSCHEME)                                        \
  X(STR, RW, birthDayAttribute, BirthDayAttribute, VELQUOR_CARDDAV_PROP_BIRTHDAYATTRIBUTE)                   \
  X(STR, RW, birthDayName, BirthDayName, VELQUOR_CARDDAV_PROP_BIRTHDAYNAME)                                  \
  X(STR, RW, birthDayValue, BirthDayValue, VELQUOR_CARDDAV_PROP_BIRTHDAYVALUE)                               \
  X(BOOL, RO, connected, Connected, VELQUOR_CARDDAV_PROP_CONNECTED)                                          \
  VELQUOR_COOKIE_BLOCK(X, VELQUOR_CARDDAV_PROP_COOKIECOUNT)                                                  \
  X(INT, RW, customPropertyCount, CustomPropertyCount, VELQUOR_CARDDAV_PROP_CUSTOMPROPERTYCOUNT)             \
  X(STR, IRW, customPropertyAttribute, CustomPropertyAttribute, VELQUOR_CARDDAV_PROP_CUSTOMPROPERTYATTRIBUTE) \
  X(STR, IRW, customPropertyName, CustomPropertyName, VELQUOR_CARDDAV_PROP_CUSTOMPROPERTYNAME)               \
  X(STR, IRW, customPropertyValue, CustomPropertyValue, VELQUOR_CARDDAV_PROP_CUSTOMPROPERTYVALUE)            \
  X(INT, RW, EMailCount, EMailCount, VELQUOR_CARDDAV_PROP_EMAILCOUNT)                                        \
  X(STR, IRW, EMailAttribute, EMailAttribute, VELQUOR_CARDDAV_PROP_EMAILATTRIBUTE)                           \
  X(STR, IRW, EMailName, EMailName, VELQUOR_CARDDAV_PROP_EMAILNAME)                                          \
  X(STR, IRW, EMailValue, EMailValue, VELQUOR_CARDDAV_PROP_EMAILVALUE)                                       \
  X(STR, RW, ETag, ETag, VELQUOR_CARDDAV_PROP_ETAG)                                                          \
  VELQUOR_FIREWALL_BLOCK(X, VELQUOR_CARDDAV_PROP_FIREWALLAUTODETECT)                                         \
  X(INT, RW, followRedirects, FollowRedirects, VELQUOR_CARDDAV_PROP_FOLLOWREDIRECTS)                         \
  X(STR, RW, formattedName, FormattedName, VELQUOR_CARDDAV_PROP_FORMATTEDNAME)                               \
  X(STR, RW, gender, Gender, VELQUOR_CARDDAV_PROP_GENDER)                                                    \
  X(BOOL, RO, idle, Idle, VELQUOR_CARDDAV_PROP_IDLE)                                                         \
  X(STR, RW, kind, Kind, VELQUOR_CARDDAV_PROP_KIND)                                                          \
  X(INT, RW, languageCount, LanguageCount, VELQUOR_CARDDAV_PROP_LANGUAGECOUNT)                               \
  X(STR, IRW, languageAttribute, LanguageAttribute, VELQUOR_CARDDAV_PROP_LANGUAGEATTRIBUTE)                  \
  X(STR, IRW, languageName, LanguageName, VELQUOR_CARDDAV_PROP_LANGUAGENAME)                                 \
  X(STR, IRW, languageValue, LanguageValue, VELQUOR_CARDDAV_PROP_LANGUAGEVALUE)                              \
  X(STR, RW, localHost, LocalHost, VELQUOR_CARDDAV_PROP_LOCALHOST)                                           \
  X(STR, RW, names, Names, VELQUOR_CARDDAV_PROP_NAMES)                                                       \
  X(STR, RW, nickName, NickName, VELQUOR_CARDDAV_PROP_NICKNAME)                                              \
  X(STR, RW, note, Note, VELQUOR_CARDDAV_PROP_NOTE)                                                          \
  X(STR, RW, organization, Organization, VELQUOR_CARDDAV_PROP_ORGANIZATION)                                  \
  X(STR, RW, otherHeaders, OtherHeaders, VELQUOR_CARDDAV_PROP_OTHERHEADERS)                                  \
  X(INT, RO, parsedHeaderCount, ParsedHeaderCount, VELQUOR_CARDDAV_PROP_PARSEDHEADERCOUNT)                   \
  X(STR, IRO, parsedHeaderField, ParsedHeaderField, VELQUOR_CARDDAV_PROP_PARSEDHEADERFIELD)                  \
  X(STR, IRO, parsedHeaderValue, ParsedHeaderValue, VELQUOR_CARDDAV_PROP_PARSEDHEADERVALUE)                  \
  X(STR, RW, password, Password, VELQUOR_CARDDAV_PROP_PASSWORD)                                              \
  X(INT, RW, phoneNumberCount, PhoneNumberCount, VELQUOR_CARDDAV_PROP_PHONENUMBERCOUNT)                      \
  X(STR, IRW, phoneNumberAttribute, PhoneNumberAttribute, VELQUOR_CARDDAV_PROP_PHONENUMBERATTRIBUTE)         \
  X(STR, IRW, phoneNumberName, PhoneNumberName, VELQUOR_CARDDAV_PROP_PHONENUMBERNAME)                        \
  X(STR, IRW, phoneNumberValue, PhoneNumberValue, VELQUOR_CARDDAV_PROP_PHONENUMBERVALUE)                     \
  X(STR, RW, photoAttribute, PhotoAttribute, VELQUOR_CARDDAV_PROP_PHOTOATTRIBUTE)                            \
  X(STR, RW, photoName, PhotoName, VELQUOR_CARDDAV_PROP_PHOTONAME)                                           \
  X(STR, RW, photoValue, PhotoValue, VELQUOR_CARDDAV_PROP_PHOTOVALUE)                                        \
  VELQUOR_PROXY_BLOCK(X, VELQUOR_CARDDAV_PROP_PROXYAUTHSCHEME)                                               \
  X(STR, RW, reportFilterCustomFilter, ReportFilterCustomFilter, VELQUOR_CARDDAV_PROP_REPORTFILTERCUSTOMFILTER) \
  X(STR, RW, reportFilterProperty, ReportFilterProperty, VELQUOR_CARDDAV_PROP_REPORTFILTERPROPERTY)          \
  X(BOOL, RW, reportFilterReturnContactData, ReportFilterReturnContactData,                                  \
    VELQUOR_CARDDAV_PROP_REPORTFILTERRETURNCONTACTDATA)                                                      \
  X(STR, RW, reportFilterUID, ReportFilterUID, VELQUOR_CARDDAV_PROP_REPORTFILTERUID)                         \
  X(STR, RW, role, Role, VELQUOR_CARDDAV_PROP_ROLE)                                                          \
  VELQUOR_CERT_BLOCK(X, SSLAcceptServerCert, VELQUOR_CARDDAV_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE, RW)      \
  VELQUOR_CERT_BLOCK(X, SSLCert, VELQUOR_CARDDAV_PROP_SSLCERTEFFECTIVEDATE, RW)                              \
  X(INT, RW, SSLProvider, SSLProvider, VELQUOR_CARDDAV_PROP_SSLPROVIDER)                                     \
  VELQUOR_CERT_BLOCK(X, SSLServerCert, VELQUOR_CARDDAV_PROP_SSLSERVERCERTEFFECTIVEDATE, RO)                  \
  X(INT, RW, timeout, Timeout, VELQUOR_CARDDAV_PROP_TIMEOUT)                                                 \
  X(STR, RW, title, Title, VELQUOR_CARDDAV_PROP_TITLE)                                                       \
  X(STR, RW, UID, UID, VELQUOR_CARDDAV_PROP_UID)                                                             \
  X(STR, RO, URL, URL, VELQUOR_CARDDAV_PROP_URL)                                                             \
  X(STR, RW, user, User, VELQUOR_CARDDAV_PROP_USER)                                                          \
  X(STR, RW, VCardVersion, VCardVersion, VELQUOR_CARDDAV_PROP_VCARDVERSION)

#define VELQUOR_CARDDAV_METHODS(X)                                                         \
  X(VOID, addCookie, VELQUOR_CARDDAV_METHOD_ADDCOOKIE, STR, STR)                           \
  X(VOID, addCustomProperty, VELQUOR_CARDDAV_METHOD_ADDCUSTOMPROPERTY, STR, STR)           \
  X(STR, config, VELQUOR_CARDDAV_METHOD_CONFIG, STR)                                       \
  X(VOID, copyContact, VELQUOR_CARDDAV_METHOD_COPYCONTACT, STR, STR)                       \
  X(VOID, createAddressbook, VELQUOR_CARDDAV_METHOD_CREATEADDRESSBOOK, STR, STR, STR)      \
  X(VOID, createContact, VELQUOR_CARDDAV_METHOD_CREATECONTACT, STR)                        \
  X(VOID, deleteAddressbook, VELQUOR_CARDDAV_METHOD_DELETEADDRESSBOOK, STR)                \
  X(VOID, deleteContact, VELQUOR_CARDDAV_METHOD_DELETECONTACT, STR)                        \
  X(VOID, doEvents, VELQUOR_CARDDAV_METHOD_DOEVENTS, NONE)                                 \
  X(STR, exportVCF, VELQUOR_CARDDAV_METHOD_EXPORTVCF, NONE)                                \
  X(VOID, getAddressbookOptions, VELQUOR_CARDDAV_METHOD_GETADDRESSBOOKOPTIONS, STR)        \
  X(VOID, getAddressbookReport, VELQUOR_CARDDAV_METHOD_GETADDRESSBOOKREPORT, STR)          \
  X(VOID, getContact, VELQUOR_CARDDAV_METHOD_GETCONTACT, STR)                              \
  X(VOID, importVCF, VELQUOR_CARDDAV_METHOD_IMPORTVCF, STR)                                \
  X(VOID, interrupt, VELQUOR_CARDDAV_METHOD_INTERRUPT, NONE)                               \
  X(VOID, listAddressbooks, VELQUOR_CARDDAV_METHOD_LISTADDRESSBOOKS, STR)                  \
  X(VOID, moveContact, VELQUOR_CARDDAV_METHOD_MOVECONTACT, STR, STR)                       \
  X(VOID, reset, VELQUOR_CARDDAV_METHOD_RESET, NONE)                                       \
  X(VOID, sendCustomRequest, VELQUOR_CARDDAV_METHOD_SENDCUSTOMREQUEST, STR, STR, STR)      \
  X(VOID, updateAddressbook, VELQUOR_CARDDAV_METHOD_UPDATEADDRESSBOOK, STR, INT)           \
  X(VOID, updateContact, VELQUOR_CARDDAV_METHOD_UPDATECONTACT, STR)

#define VELQUOR_CARDDAV_EVENTS(X)                                                                              \
  X(Connected, VELQUOR_CARDDAV_EVENT_CONNECTED, EVENT, INT, STR)                                               \
  X(ConnectionStatus, VELQUOR_CARDDAV_EVENT_CONNECTIONSTATUS, EVENT, STR, INT, STR)                            \
  X(ContactDetails, VELQUOR_CARDDAV_EVENT_CONTACTDETAILS, EVENT, STR, STR, STR, STR)                           \
  X(Disconnected, VELQUOR_CARDDAV_EVENT_DISCONNECTED, EVENT, INT, STR)                                         \
  X(EndTransfer, VELQUOR_CARDDAV_EVENT_ENDTRANSFER, EVENT, INT)                                                \
  X(Error, VELQUOR_CARDDAV_EVENT_ERROR, ERROR, INT, STR)                                                       \
  X(Header, VELQUOR_CARDDAV_EVENT_HEADER, EVENT, STR, STR)                                                     \
  X(Log, VELQUOR_CARDDAV_EVENT_LOG, EVENT, INT, STR, STR)                                                      \
  X(Redirect, VELQUOR_CARDDAV_EVENT_REDIRECT, EVENT, STR, INTREF)                                              \
  X(SetCookie, VELQUOR_CARDDAV_EVENT_SETCOOKIE, EVENT, STR, STR, STR, STR, STR, BOOL)                          \
  X(SSLServerAuthentication, VELQUOR_CARDDAV_EVENT_SSLSERVERAUTHENTICATION, EVENT, DATA, STR, STR, STR, INTREF) \
  X(SSLStatus, VELQUOR_CARDDAV_EVENT_SSLSTATUS, EVENT, STR)                                                    \
  X(StartTransfer, VELQUOR_CARDDAV_EVENT_STARTTRANSFER, EVENT, INT)                                            \
  X(Status, VELQUOR_CARDDAV_EVENT_STATUS, EVENT, STR, INT, STR)                                                \
  X(Transfer, VELQUOR_CARDDAV_EVENT_TRANSFER, EVENT, INT, I64, INT, DATA)

VELQUOR_BINDING_INTERFACE(VelquorCardDAV, CardDAV, carddav, VELQUOR_CARDDAV_PROPERTIES, VELQUOR_CARDDAV_METHODS,
                          VELQUOR_CARDDAV_EVENTS)

#endif
