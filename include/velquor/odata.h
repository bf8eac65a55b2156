/* OData entries: the result codes of the OData entry model (Atom and JSON
 * entries, request bodies). */
#ifndef VELQUOR_ODATA_H
#define VELQUOR_ODATA_H

#define VELQUOR_ODATA_ERR_BAD_BODY_PATH 204      /* a body item's path is empty or already written */
#define VELQUOR_ODATA_ERR_BAD_ENTRY_PATH 207     /* no member or element at the entry path */
#define VELQUOR_ODATA_ERR_EMPTY_PROPERTY_NAME 906 /* an Atom property without a name */

#endif /* VELQUOR_ODATA_H */
