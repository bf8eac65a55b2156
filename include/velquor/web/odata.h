/* OData: the result codes of the OData entry model (Atom and JSON entries,
 * request bodies) and of the OData client's requests and responses. */
#ifndef VELQUOR_ODATA_H
#define VELQUOR_ODATA_H

#define VELQUOR_ODATA_ERR_BAD_BODY_PATH 204      /* a body item's path is empty or already written */
#define VELQUOR_ODATA_ERR_BAD_ENTRY_PATH 207     /* no member or element at the entry path */
#define VELQUOR_ODATA_ERR_NO_SERVICE_ROOT 901   /* a request that needs ServiceRootURI without one */
#define VELQUOR_ODATA_ERR_RESPONSE 902          /* an OData error response, or a body that could not be read */
#define VELQUOR_ODATA_ERR_METADATA 903          /* an unresolvable relationship or role in a metadata document */
#define VELQUOR_ODATA_ERR_EMPTY_PROPERTY_NAME 906 /* an Atom property without a name */

#endif /* VELQUOR_ODATA_H */
