/* VelquorOData: the OData client component for Objective-C hosts. Queries a
 * service (versions 2.0 to 4.0, Atom and JSON) into a list of entries, reads
 * its metadata document into a schema navigated by cursors, and creates,
 * updates and deletes entries.
 *
 *   VelquorOData* odata = [VelquorOData odata];
 *   odata.delegate = watcher;                 // onEntry::::, onEntity:, ...
 *   odata.serviceRootURI = @"https://svc.example/odata";
 *   odata.resourcePath = @"Products";
 *   odata.queryTop = @"10";                   // the query options are texts
 *   [odata queryService];                     // onEntry:::: once per entry
 *   odata.entryIndex = 1;                     // the current entry
 *   NSString* name = [odata getEntryProperty:[odata entryPropertiesXPath:1]];
 *
 * getSchema raises onEntity: for each entity of the metadata document, then
 * onProperty::: for each property of the first one; setSchemaEntity: and a
 * write of schemaEntityIndex raise onProperty::: for the entity they select.
 * hasXPath: answers NO, without an error, for a path the current document
 * does not hold. The class has no doEvents, interrupt or addCookie:: (the
 * component has none): a blocking call runs to its end or its timeout, and
 * the cookies are the cookie group's. The indexed accessors take the index
 * first; an index outside its group fails with 432. onSSLServerAuthentication:::::
 * answers through its int* (0 refuses). */
#ifndef VELQUOR_ODATA_OBJC_H
#define VELQUOR_ODATA_OBJC_H

#import "VelquorBinding.h"
#import "VelquorBlocks.h"
#include "velquor/web/odata.h"

#define VELQUOR_ODATA_PROPERTIES(X)                                                                              \
  X(STR, RW, authorization, Authorization, VELQUOR_ODATA_PROP_AUTHORIZATION)                                    \
  X(INT, RW, authScheme, AuthScheme, VELQUOR_ODATA_PROP_AUTHSCHEME)                                             \
  X(STR, RW, channelAuthorEmail, ChannelAuthorEmail, VELQUOR_ODATA_PROP_CHANNELAUTHOREMAIL)                     \
  X(STR, RW, channelAuthorName, ChannelAuthorName, VELQUOR_ODATA_PROP_CHANNELAUTHORNAME)                        \
  X(STR, RW, channelAuthorUri, ChannelAuthorUri, VELQUOR_ODATA_PROP_CHANNELAUTHORURI)                           \
  X(STR, RW, channelCategoryLabel, ChannelCategoryLabel, VELQUOR_ODATA_PROP_CHANNELCATEGORYLABEL)               \
  X(STR, RW, channelCategoryScheme, ChannelCategoryScheme, VELQUOR_ODATA_PROP_CHANNELCATEGORYSCHEME)            \
  X(STR, RW, channelCategoryTerm, ChannelCategoryTerm, VELQUOR_ODATA_PROP_CHANNELCATEGORYTERM)                  \
  X(STR, RW, channelContributorEmail, ChannelContributorEmail, VELQUOR_ODATA_PROP_CHANNELCONTRIBUTOREMAIL)      \
  X(STR, RW, channelContributorName, ChannelContributorName, VELQUOR_ODATA_PROP_CHANNELCONTRIBUTORNAME)         \
  X(STR, RW, channelContributorUri, ChannelContributorUri, VELQUOR_ODATA_PROP_CHANNELCONTRIBUTORURI)            \
  X(STR, RW, channelGenerator, ChannelGenerator, VELQUOR_ODATA_PROP_CHANNELGENERATOR)                           \
  X(STR, RW, channelIcon, ChannelIcon, VELQUOR_ODATA_PROP_CHANNELICON)                                          \
  X(STR, RW, channelId, ChannelId, VELQUOR_ODATA_PROP_CHANNELID)                                                \
  X(STR, RW, channelLinkHref, ChannelLinkHref, VELQUOR_ODATA_PROP_CHANNELLINKHREF)                              \
  X(STR, RW, channelLinkHrefLang, ChannelLinkHrefLang, VELQUOR_ODATA_PROP_CHANNELLINKHREFLANG)                  \
  X(STR, RW, channelLinkLength, ChannelLinkLength, VELQUOR_ODATA_PROP_CHANNELLINKLENGTH)                         \
  X(STR, RW, channelLinkRel, ChannelLinkRel, VELQUOR_ODATA_PROP_CHANNELLINKREL)                                 \
  X(STR, RW, channelLinkTitle, ChannelLinkTitle, VELQUOR_ODATA_PROP_CHANNELLINKTITLE)                           \
  X(STR, RW, channelLinkType, ChannelLinkType, VELQUOR_ODATA_PROP_CHANNELLINKTYPE)                              \
  X(STR, RW, channelLogo, ChannelLogo, VELQUOR_ODATA_PROP_CHANNELLOGO)                                          \
  X(STR, RW, channelRights, ChannelRights, VELQUOR_ODATA_PROP_CHANNELRIGHTS)                                    \
  X(INT, RW, channelRightsTextType, ChannelRightsTextType, VELQUOR_ODATA_PROP_CHANNELRIGHTSTEXTTYPE)            \
  X(STR, RW, channelSubtitle, ChannelSubtitle, VELQUOR_ODATA_PROP_CHANNELSUBTITLE)                              \
  X(INT, RW, channelSubtitleTextType, ChannelSubtitleTextType, VELQUOR_ODATA_PROP_CHANNELSUBTITLETEXTTYPE)      \
  X(STR, RW, channelTitle, ChannelTitle, VELQUOR_ODATA_PROP_CHANNELTITLE)                                       \
  X(INT, RW, channelTitleTextType, ChannelTitleTextType, VELQUOR_ODATA_PROP_CHANNELTITLETEXTTYPE)               \
  X(STR, RW, channelUpdated, ChannelUpdated, VELQUOR_ODATA_PROP_CHANNELUPDATED)                                 \
  VELQUOR_COOKIE_BLOCK(X, VELQUOR_ODATA_PROP_COOKIECOUNT)                                                       \
  X(STR, RW, entryAuthor, EntryAuthor, VELQUOR_ODATA_PROP_ENTRYAUTHOR)                                          \
  X(INT, RO, entryCount, EntryCount, VELQUOR_ODATA_PROP_ENTRYCOUNT)                                             \
  X(STR, RW, entryETag, EntryETag, VELQUOR_ODATA_PROP_ENTRYETAG)                                                \
  X(STR, RW, entryId, EntryId, VELQUOR_ODATA_PROP_ENTRYID)                                                      \
  X(INT, RW, entryIndex, EntryIndex, VELQUOR_ODATA_PROP_ENTRYINDEX)                                             \
  X(INT, RW, entryLinksCount, EntryLinksCount, VELQUOR_ODATA_PROP_ENTRYLINKSCOUNT)                              \
  X(STR, IRO, entryLinksResourcePath, EntryLinksResourcePath, VELQUOR_ODATA_PROP_ENTRYLINKSRESOURCEPATH)        \
  X(STR, IRO, entryLinksTitle, EntryLinksTitle, VELQUOR_ODATA_PROP_ENTRYLINKSTITLE)                             \
  X(INT, RW, entryPropertiesCount, EntryPropertiesCount, VELQUOR_ODATA_PROP_ENTRYPROPERTIESCOUNT)               \
  X(STR, IRW, entryPropertiesAttributes, EntryPropertiesAttributes, VELQUOR_ODATA_PROP_ENTRYPROPERTIESATTRIBUTES) \
  X(BOOL, IRW, entryPropertiesIsNull, EntryPropertiesIsNull, VELQUOR_ODATA_PROP_ENTRYPROPERTIESISNULL)          \
  X(STR, IRW, entryPropertiesName, EntryPropertiesName, VELQUOR_ODATA_PROP_ENTRYPROPERTIESNAME)                 \
  X(STR, IRW, entryPropertiesType, EntryPropertiesType, VELQUOR_ODATA_PROP_ENTRYPROPERTIESTYPE)                 \
  X(STR, IRW, entryPropertiesValue, EntryPropertiesValue, VELQUOR_ODATA_PROP_ENTRYPROPERTIESVALUE)              \
  X(STR, IRO, entryPropertiesXPath, EntryPropertiesXPath, VELQUOR_ODATA_PROP_ENTRYPROPERTIESXPATH)              \
  X(STR, RW, entrySummary, EntrySummary, VELQUOR_ODATA_PROP_ENTRYSUMMARY)                                       \
  X(STR, RW, entryTitle, EntryTitle, VELQUOR_ODATA_PROP_ENTRYTITLE)                                             \
  X(STR, RW, entryType, EntryType, VELQUOR_ODATA_PROP_ENTRYTYPE)                                                \
  X(STR, RO, entryUpdated, EntryUpdated, VELQUOR_ODATA_PROP_ENTRYUPDATED)                                       \
  X(STR, RW, entryXML, EntryXML, VELQUOR_ODATA_PROP_ENTRYXML)                                                   \
  VELQUOR_FIREWALL_BLOCK(X, VELQUOR_ODATA_PROP_FIREWALLAUTODETECT)                                              \
  X(BOOL, RO, idle, Idle, VELQUOR_ODATA_PROP_IDLE)                                                              \
  X(STR, RW, localHost, LocalHost, VELQUOR_ODATA_PROP_LOCALHOST)                                                \
  X(INT, RW, ODataVersion, ODataVersion, VELQUOR_ODATA_PROP_ODATAVERSION)                                       \
  X(STR, RW, otherHeaders, OtherHeaders, VELQUOR_ODATA_PROP_OTHERHEADERS)                                       \
  X(STR, RW, otherQueryOptions, OtherQueryOptions, VELQUOR_ODATA_PROP_OTHERQUERYOPTIONS)                        \
  X(INT, RO, parsedHeaderCount, ParsedHeaderCount, VELQUOR_ODATA_PROP_PARSEDHEADERCOUNT)                        \
  X(STR, IRO, parsedHeaderField, ParsedHeaderField, VELQUOR_ODATA_PROP_PARSEDHEADERFIELD)                       \
  X(STR, IRO, parsedHeaderValue, ParsedHeaderValue, VELQUOR_ODATA_PROP_PARSEDHEADERVALUE)                       \
  X(STR, RW, password, Password, VELQUOR_ODATA_PROP_PASSWORD)                                                   \
  VELQUOR_PROXY_BLOCK(X, VELQUOR_ODATA_PROP_PROXYAUTHSCHEME)                                                    \
  X(STR, RW, queryFilter, QueryFilter, VELQUOR_ODATA_PROP_QUERYFILTER)                                          \
  X(STR, RW, queryOrderBy, QueryOrderBy, VELQUOR_ODATA_PROP_QUERYORDERBY)                                       \
  X(STR, RW, querySelect, QuerySelect, VELQUOR_ODATA_PROP_QUERYSELECT)                                          \
  X(STR, RW, querySkip, QuerySkip, VELQUOR_ODATA_PROP_QUERYSKIP)                                                \
  X(STR, RW, querySkipToken, QuerySkipToken, VELQUOR_ODATA_PROP_QUERYSKIPTOKEN)                                 \
  X(STR, RW, queryTop, QueryTop, VELQUOR_ODATA_PROP_QUERYTOP)                                                   \
  X(STR, RW, resourcePath, ResourcePath, VELQUOR_ODATA_PROP_RESOURCEPATH)                                       \
  VELQUOR_ODATA_SCHEMA_PROPERTIES(X)                                                                            \
  X(STR, RW, serviceRootURI, ServiceRootURI, VELQUOR_ODATA_PROP_SERVICEROOTURI)                                 \
  VELQUOR_CERT_BLOCK(X, SSLAcceptServerCert, VELQUOR_ODATA_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE, RW)           \
  VELQUOR_CERT_BLOCK(X, SSLCert, VELQUOR_ODATA_PROP_SSLCERTEFFECTIVEDATE, RW)                                   \
  X(INT, RW, SSLProvider, SSLProvider, VELQUOR_ODATA_PROP_SSLPROVIDER)                                          \
  VELQUOR_CERT_BLOCK(X, SSLServerCert, VELQUOR_ODATA_PROP_SSLSERVERCERTEFFECTIVEDATE, RO)                       \
  X(INT, RW, timeout, Timeout, VELQUOR_ODATA_PROP_TIMEOUT)                                                      \
  X(BYTES, RO, transferredData, TransferredData, VELQUOR_ODATA_PROP_TRANSFERREDDATA)                            \
  X(STR, RW, user, User, VELQUOR_ODATA_PROP_USER)

/* The schema that getSchema reads, from schemaAssociationContainsTarget (85)
 * to schemaTypeFieldIndex (134): read-only but for the five cursors. */
#define VELQUOR_ODATA_SCHEMA_PROPERTIES(X)                                                                             \
  X(BOOL, RO, schemaAssociationContainsTarget, SchemaAssociationContainsTarget,                                       \
    VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONCONTAINSTARGET)                                                                \
  X(STR, RO, schemaAssociationDescription, SchemaAssociationDescription, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONDESCRIPTION) \
  X(STR, RO, schemaAssociationFromRole, SchemaAssociationFromRole, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONFROMROLE)        \
  X(STR, RO, schemaAssociationFromRoleDescription, SchemaAssociationFromRoleDescription,                              \
    VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONFROMROLEDESCRIPTION)                                                           \
  X(STR, RO, schemaAssociationFromRoleEntity, SchemaAssociationFromRoleEntity,                                        \
    VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONFROMROLEENTITY)                                                                \
  X(INT, RO, schemaAssociationFromRoleMultiplicity, SchemaAssociationFromRoleMultiplicity,                            \
    VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONFROMROLEMULTIPLICITY)                                                          \
  X(STR, RO, schemaAssociationFromRoleSummary, SchemaAssociationFromRoleSummary,                                      \
    VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONFROMROLESUMMARY)                                                               \
  X(STR, RO, schemaAssociationName, SchemaAssociationName, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONNAME)                    \
  X(BOOL, RO, schemaAssociationNullable, SchemaAssociationNullable, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONNULLABLE)       \
  X(INT, RO, schemaAssociationOnDelete, SchemaAssociationOnDelete, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONONDELETE)        \
  X(STR, RO, schemaAssociationPartner, SchemaAssociationPartner, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONPARTNER)           \
  X(INT, RO, schemaAssociationRefConstraintCount, SchemaAssociationRefConstraintCount,                                \
    VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONREFCONSTRAINTCOUNT)                                                            \
  X(INT, RW, schemaAssociationRefConstraintIndex, SchemaAssociationRefConstraintIndex,                                \
    VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONREFCONSTRAINTINDEX)                                                            \
  X(STR, RO, schemaAssociationRefConstraintProperty, SchemaAssociationRefConstraintProperty,                          \
    VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONREFCONSTRAINTPROPERTY)                                                         \
  X(STR, RO, schemaAssociationRefConstraintReferencedProperty, SchemaAssociationRefConstraintReferencedProperty,      \
    VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONREFCONSTRAINTREFERENCEDPROPERTY)                                               \
  X(STR, RO, schemaAssociationRelationship, SchemaAssociationRelationship,                                            \
    VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONRELATIONSHIP)                                                                  \
  X(STR, RO, schemaAssociationSummary, SchemaAssociationSummary, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONSUMMARY)           \
  X(STR, RO, schemaAssociationToRole, SchemaAssociationToRole, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONTOROLE)              \
  X(STR, RO, schemaAssociationToRoleDescription, SchemaAssociationToRoleDescription,                                  \
    VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONTOROLEDESCRIPTION)                                                             \
  X(STR, RO, schemaAssociationToRoleEntity, SchemaAssociationToRoleEntity,                                            \
    VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONTOROLEENTITY)                                                                  \
  X(INT, RO, schemaAssociationToRoleMultiplicity, SchemaAssociationToRoleMultiplicity,                                \
    VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONTOROLEMULTIPLICITY)                                                            \
  X(STR, RO, schemaAssociationToRoleSummary, SchemaAssociationToRoleSummary,                                          \
    VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONTOROLESUMMARY)                                                                 \
  X(STR, RO, schemaAssociationType, SchemaAssociationType, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONTYPE)                    \
  X(INT, RO, schemaAssociationCount, SchemaAssociationCount, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONCOUNT)                 \
  X(INT, RW, schemaAssociationIndex, SchemaAssociationIndex, VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONINDEX)                 \
  X(STR, RO, schemaEntityDescription, SchemaEntityDescription, VELQUOR_ODATA_PROP_SCHEMAENTITYDESCRIPTION)              \
  X(STR, RO, schemaEntityName, SchemaEntityName, VELQUOR_ODATA_PROP_SCHEMAENTITYNAME)                                   \
  X(STR, RO, schemaEntitySummary, SchemaEntitySummary, VELQUOR_ODATA_PROP_SCHEMAENTITYSUMMARY)                          \
  X(INT, RO, schemaEntityCount, SchemaEntityCount, VELQUOR_ODATA_PROP_SCHEMAENTITYCOUNT)                                \
  X(INT, RW, schemaEntityIndex, SchemaEntityIndex, VELQUOR_ODATA_PROP_SCHEMAENTITYINDEX)                                \
  X(INT, RO, schemaKeysCount, SchemaKeysCount, VELQUOR_ODATA_PROP_SCHEMAKEYSCOUNT)                                      \
  X(STR, IRO, schemaKeys, SchemaKeys, VELQUOR_ODATA_PROP_SCHEMAKEYS)                                                    \
  X(STR, RO, schemaPropertyAttributes, SchemaPropertyAttributes, VELQUOR_ODATA_PROP_SCHEMAPROPERTYATTRIBUTES)           \
  X(STR, RO, schemaPropertyDescription, SchemaPropertyDescription, VELQUOR_ODATA_PROP_SCHEMAPROPERTYDESCRIPTION)        \
  X(BOOL, RO, schemaPropertyIsComplexType, SchemaPropertyIsComplexType, VELQUOR_ODATA_PROP_SCHEMAPROPERTYISCOMPLEXTYPE) \
  X(STR, RO, schemaPropertyName, SchemaPropertyName, VELQUOR_ODATA_PROP_SCHEMAPROPERTYNAME)                             \
  X(BOOL, RO, schemaPropertyNullable, SchemaPropertyNullable, VELQUOR_ODATA_PROP_SCHEMAPROPERTYNULLABLE)                \
  X(STR, RO, schemaPropertySummary, SchemaPropertySummary, VELQUOR_ODATA_PROP_SCHEMAPROPERTYSUMMARY)                    \
  X(STR, RO, schemaPropertyType, SchemaPropertyType, VELQUOR_ODATA_PROP_SCHEMAPROPERTYTYPE)                             \
  X(INT, RO, schemaPropertyCount, SchemaPropertyCount, VELQUOR_ODATA_PROP_SCHEMAPROPERTYCOUNT)                          \
  X(INT, RW, schemaPropertyIndex, SchemaPropertyIndex, VELQUOR_ODATA_PROP_SCHEMAPROPERTYINDEX)                          \
  X(STR, RO, schemaTypeFieldAttributes, SchemaTypeFieldAttributes, VELQUOR_ODATA_PROP_SCHEMATYPEFIELDATTRIBUTES)        \
  X(STR, RO, schemaTypeFieldDescription, SchemaTypeFieldDescription, VELQUOR_ODATA_PROP_SCHEMATYPEFIELDDESCRIPTION)     \
  X(BOOL, RO, schemaTypeFieldIsComplexType, SchemaTypeFieldIsComplexType, VELQUOR_ODATA_PROP_SCHEMATYPEFIELDISCOMPLEXTYPE) \
  X(STR, RO, schemaTypeFieldName, SchemaTypeFieldName, VELQUOR_ODATA_PROP_SCHEMATYPEFIELDNAME)                          \
  X(BOOL, RO, schemaTypeFieldNullable, SchemaTypeFieldNullable, VELQUOR_ODATA_PROP_SCHEMATYPEFIELDNULLABLE)             \
  X(STR, RO, schemaTypeFieldSummary, SchemaTypeFieldSummary, VELQUOR_ODATA_PROP_SCHEMATYPEFIELDSUMMARY)                 \
  X(STR, RO, schemaTypeFieldType, SchemaTypeFieldType, VELQUOR_ODATA_PROP_SCHEMATYPEFIELDTYPE)                          \
  X(INT, RO, schemaTypeFieldCount, SchemaTypeFieldCount, VELQUOR_ODATA_PROP_SCHEMATYPEFIELDCOUNT)                       \
  X(INT, RW, schemaTypeFieldIndex, SchemaTypeFieldIndex, VELQUOR_ODATA_PROP_SCHEMATYPEFIELDINDEX)

#define VELQUOR_ODATA_METHODS(X)                                                 \
  X(STR, config, VELQUOR_ODATA_METHOD_CONFIG, STR)                               \
  X(VOID, createEntry, VELQUOR_ODATA_METHOD_CREATEENTRY, NONE)                   \
  X(VOID, customRequest, VELQUOR_ODATA_METHOD_CUSTOMREQUEST, STR, STR, STR)      \
  X(VOID, deleteEntry, VELQUOR_ODATA_METHOD_DELETEENTRY, NONE)                   \
  X(STR, getEntryProperty, VELQUOR_ODATA_METHOD_GETENTRYPROPERTY, STR)           \
  X(VOID, getSchema, VELQUOR_ODATA_METHOD_GETSCHEMA, NONE)                       \
  X(BOOL, hasXPath, VELQUOR_ODATA_METHOD_HASXPATH, STR)                          \
  X(VOID, queryService, VELQUOR_ODATA_METHOD_QUERYSERVICE, NONE)                 \
  X(VOID, reset, VELQUOR_ODATA_METHOD_RESET, NONE)                               \
  X(VOID, setEntryProperty, VELQUOR_ODATA_METHOD_SETENTRYPROPERTY, STR, STR)     \
  X(VOID, setSchemaEntity, VELQUOR_ODATA_METHOD_SETSCHEMAENTITY, STR)            \
  X(VOID, setSchemaProperty, VELQUOR_ODATA_METHOD_SETSCHEMAPROPERTY, STR)        \
  X(VOID, setSchemaType, VELQUOR_ODATA_METHOD_SETSCHEMATYPE, STR)                \
  X(VOID, updateEntry, VELQUOR_ODATA_METHOD_UPDATEENTRY, NONE)                   \
  X(VOID, updateProperty, VELQUOR_ODATA_METHOD_UPDATEPROPERTY, STR, STR)

#define VELQUOR_ODATA_EVENTS(X)                                                                             \
  X(Connected, VELQUOR_ODATA_EVENT_CONNECTED, EVENT, INT, STR)                                               \
  X(Disconnected, VELQUOR_ODATA_EVENT_DISCONNECTED, EVENT, INT, STR)                                         \
  X(EndTransfer, VELQUOR_ODATA_EVENT_ENDTRANSFER, EVENT, INT)                                                \
  X(Entity, VELQUOR_ODATA_EVENT_ENTITY, EVENT, STR)                                                          \
  X(Entry, VELQUOR_ODATA_EVENT_ENTRY, EVENT, STR, STR, STR, STR)                                             \
  X(Error, VELQUOR_ODATA_EVENT_ERROR, ERROR, INT, STR)                                                       \
  X(Header, VELQUOR_ODATA_EVENT_HEADER, EVENT, STR, STR)                                                     \
  X(Log, VELQUOR_ODATA_EVENT_LOG, EVENT, INT, STR, STR)                                                      \
  X(Property, VELQUOR_ODATA_EVENT_PROPERTY, EVENT, STR, STR, BOOL)                                           \
  X(SetCookie, VELQUOR_ODATA_EVENT_SETCOOKIE, EVENT, STR, STR, STR, STR, STR, BOOL)                          \
  X(SSLServerAuthentication, VELQUOR_ODATA_EVENT_SSLSERVERAUTHENTICATION, EVENT, DATA, STR, STR, STR, INTREF) \
  X(SSLStatus, VELQUOR_ODATA_EVENT_SSLSTATUS, EVENT, STR)                                                    \
  X(StartTransfer, VELQUOR_ODATA_EVENT_STARTTRANSFER, EVENT, INT)                                            \
  X(Status, VELQUOR_ODATA_EVENT_STATUS, EVENT, STR, INT, STR)                                                \
  X(Transfer, VELQUOR_ODATA_EVENT_TRANSFER, EVENT, INT, I64, INT, DATA)

VELQUOR_BINDING_INTERFACE(VelquorOData, OData, odata, VELQUOR_ODATA_PROPERTIES, VELQUOR_ODATA_METHODS,
                          VELQUOR_ODATA_EVENTS)

#endif
