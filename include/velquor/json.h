/* The JSON component (Velquor_JSON_*): its property, method and event
 * numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_JSON_H
#define VELQUOR_JSON_H

#include "common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Properties. Get also takes the number + 10000 and + 20000; Set only the
 * number. Indexed properties (9, 10, 11) take the child index. */
#define VELQUOR_JSON_PROP_BUILDDOM 1           /* bool, default true: build the tree */
#define VELQUOR_JSON_PROP_INPUTDATA 2          /* text parsed without file or stream */
#define VELQUOR_JSON_PROP_INPUTFILE 3          /* file to parse */
#define VELQUOR_JSON_PROP_OUTPUTDATA 4         /* written JSON without file or stream */
#define VELQUOR_JSON_PROP_OUTPUTFILE 5         /* file written (created or truncated) */
#define VELQUOR_JSON_PROP_OVERWRITE 6          /* bool, kept */
#define VELQUOR_JSON_PROP_VALIDATE 7           /* bool, kept */
#define VELQUOR_JSON_PROP_XCHILDCOUNT 8        /* children of the current element */
#define VELQUOR_JSON_PROP_XCHILDELEMENTTYPE 9  /* indexed, read only */
#define VELQUOR_JSON_PROP_XCHILDNAME 10        /* indexed, read only */
#define VELQUOR_JSON_PROP_XCHILDXTEXT 11       /* indexed, read only */
#define VELQUOR_JSON_PROP_XELEMENT 12          /* name of the current element */
#define VELQUOR_JSON_PROP_XELEMENTTYPE 13      /* type of the current element */
#define VELQUOR_JSON_PROP_XERRORPATH 14        /* a path that marks an error report */
#define VELQUOR_JSON_PROP_XPARENT 15           /* name of the parent element */
#define VELQUOR_JSON_PROP_XPATH 16             /* current path; a write selects */
#define VELQUOR_JSON_PROP_XSUBTREE 17          /* JSON text of the current element */
#define VELQUOR_JSON_PROP_XTEXT 18             /* value text of the current element */

/* Element and value types. For PutValue and PutProperty any other number
 * writes the text unchanged (raw); SetValue, InsertProperty and InsertValue
 * also take 0 object, 1 array and 6 any JSON text. */
#define VELQUOR_JSON_TYPE_OBJECT 0
#define VELQUOR_JSON_TYPE_ARRAY 1
#define VELQUOR_JSON_TYPE_STRING 2
#define VELQUOR_JSON_TYPE_NUMBER 3
#define VELQUOR_JSON_TYPE_BOOLEAN 4
#define VELQUOR_JSON_TYPE_NULL 5
#define VELQUOR_JSON_TYPE_ANY 6

/* Methods (Do also takes the number + 10000). Positions of the insert
 * methods: 0 before the current element, 1 after it, 2 first child, 3 last
 * child. HasXPath and TryXPath write their answer (0 or 1) into argv[1].
 * SetInputStream/SetOutputStream argv[0]: 1 the component's callback stream
 * (sink ids 500 read, 501 write, 504 close, 506 length, argv[0] pointing at
 * the method number 20 or 22), 0 none, anything else a host stream object. */
#define VELQUOR_JSON_METHOD_CONFIG 2 /* argv[0] "Name=Value" or "Name"; answer in argv[1] */
#define VELQUOR_JSON_METHOD_ENDARRAY 3
#define VELQUOR_JSON_METHOD_ENDOBJECT 4
#define VELQUOR_JSON_METHOD_FLUSH 5
#define VELQUOR_JSON_METHOD_HASXPATH 9        /* path */
#define VELQUOR_JSON_METHOD_INSERTPROPERTY 10 /* name, value, valueType, position */
#define VELQUOR_JSON_METHOD_INSERTVALUE 11    /* value, valueType, position */
#define VELQUOR_JSON_METHOD_PARSE 12
#define VELQUOR_JSON_METHOD_PUTNAME 13     /* name */
#define VELQUOR_JSON_METHOD_PUTPROPERTY 14 /* name, value, valueType */
#define VELQUOR_JSON_METHOD_PUTRAW 15      /* text */
#define VELQUOR_JSON_METHOD_PUTVALUE 16    /* value, valueType */
#define VELQUOR_JSON_METHOD_REMOVE 17
#define VELQUOR_JSON_METHOD_RESET 18
#define VELQUOR_JSON_METHOD_SAVE 19
#define VELQUOR_JSON_METHOD_SETINPUTSTREAM 20
#define VELQUOR_JSON_METHOD_SETNAME 21 /* name */
#define VELQUOR_JSON_METHOD_SETOUTPUTSTREAM 22
#define VELQUOR_JSON_METHOD_SETVALUE 23 /* value, valueType */
#define VELQUOR_JSON_METHOD_STARTARRAY 24
#define VELQUOR_JSON_METHOD_STARTOBJECT 25
#define VELQUOR_JSON_METHOD_TRYXPATH 26 /* path */

/* Events (sink ids; arguments by value). */
#define VELQUOR_JSON_EVENT_CHARACTERS 1          /* text */
#define VELQUOR_JSON_EVENT_ENDDOCUMENT 2
#define VELQUOR_JSON_EVENT_ENDELEMENT 3          /* element */
#define VELQUOR_JSON_EVENT_ERROR 4               /* errorCode, description */
#define VELQUOR_JSON_EVENT_IGNORABLEWHITESPACE 5 /* text */
#define VELQUOR_JSON_EVENT_JSON 6                /* text: each piece written */
#define VELQUOR_JSON_EVENT_STARTDOCUMENT 7
#define VELQUOR_JSON_EVENT_STARTELEMENT 8        /* element */

/* Result codes. */
#define VELQUOR_JSON_ERR_INVALID_ARGUMENT 202 /* tree edits and parser options */
#define VELQUOR_JSON_ERR_NO_ELEMENT 207       /* XElementType without a current element */
#define VELQUOR_JSON_ERR_INVALID 10232        /* invalid markup, a writer call out of place, a bad value */
#define VELQUOR_JSON_ERR_INVALID_XPATH 10233  /* a path that selects nothing */
#define VELQUOR_JSON_ERR_NO_TREE 10234        /* a selection or parse without a document tree */

VELQUOR_DECLARE_COMPONENT(JSON)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_JSON_H */
