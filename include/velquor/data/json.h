/* The JSON component (Velquor_JSON_*): its property, method and event
 * numbers, its settings, its result codes and its fourteen functions.
 *
 * Parse of InputData reads it as one more piece of the document (Reset
 * starts a new one; a file or stream always does): a document that stops
 * short is not an error yet, since more may follow. Call Flush after the
 * last piece: it reports input that ended inside the document (10232
 * "Invalid end state for parser.") and input that held no value at all
 * (zero bytes, or only white space and comments: 10234 "DOM tree
 * unavailable: no JSON markup was found in input text." with BuildDOM,
 * 10232 "Invalid end state for parser." without). The tree (BuildDOM) is
 * there once the document's top-level value has ended, or once the parse
 * was refused or Flush found the document stopped short: it then holds
 * what was read, a member or item whose value had not come as null, and
 * the parse takes no more input until Reset. White space is space,
 * tab, line feed and carriage return (RFC 8259 section 2); a form feed or
 * vertical tab between tokens is 10232.
 *
 * Paths (XPath) in two notations. XPath-like: "/json" the root, then one
 * step per level: a member's name, or "[i]" for the i-th child counted from
 * 1 ("[last()]", "[last()-1]"), ".." the parent: in {"a":[10,20,30]},
 * "/json/a/[2]" is 20. JSONPath, when XpathNotation is 2 or the path starts
 * with "$": "$.a[1]" (indexes from 0) or "$['a'][1]". */
#ifndef VELQUOR_JSON_H
#define VELQUOR_JSON_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Properties. Get also takes the number + 10000 and + 20000; Set only the
 * number. Indexed properties (9, 10, 11) take the child index.
 *
 * Calls from a handler. From an event of Parse or Flush, a call that would
 * parse again or edit the tree being built (Parse, Flush, InsertProperty,
 * InsertValue, Remove, SetName, SetValue) is refused with 143 before
 * anything changes; Reset there returns 0 and follows once the parse has
 * returned, which then fails with 301 "Interrupted." (common.h, "Calls from
 * a handler").
 */
#define VELQUOR_JSON_PROP_BUILDDOM 1 /* bool: default true: build the tree */
#define VELQUOR_JSON_PROP_INPUTDATA 2 /* text, "": parsed without file or stream; Set takes len bytes when len > 0 (NUL bytes included, read as a file holding them is), else the text up to its NUL */
#define VELQUOR_JSON_PROP_INPUTFILE 3 /* text, "": file to parse */
#define VELQUOR_JSON_PROP_OUTPUTDATA 4 /* text, "": written JSON without file or stream */
#define VELQUOR_JSON_PROP_OUTPUTFILE 5 /* text, "": file written (created or truncated) */
#define VELQUOR_JSON_PROP_OVERWRITE 6 /* bool, false: kept */
#define VELQUOR_JSON_PROP_VALIDATE 7 /* bool, true: kept */
#define VELQUOR_JSON_PROP_XCHILDCOUNT 8 /* int, 0: children of the current element */
#define VELQUOR_JSON_PROP_XCHILDELEMENTTYPE 9 /* int, read only, indexed: the type of child i of the element at XPath (0 object, 1 array, 2 string, 3 number, 4 boolean, 5 null) */
#define VELQUOR_JSON_PROP_XCHILDNAME 10 /* text, read only, indexed: the name of child i of the element at XPath */
#define VELQUOR_JSON_PROP_XCHILDXTEXT 11 /* text, read only, indexed: the text of child i */
#define VELQUOR_JSON_PROP_XELEMENT 12 /* text, "": name of the current element */
#define VELQUOR_JSON_PROP_XELEMENTTYPE 13 /* int, read only: type of the current element */
#define VELQUOR_JSON_PROP_XERRORPATH 14 /* text, "": a path that marks an error report */
#define VELQUOR_JSON_PROP_XPARENT 15 /* text, read only: name of the parent element */
#define VELQUOR_JSON_PROP_XPATH 16 /* text, "": current path; a write selects */
#define VELQUOR_JSON_PROP_XSUBTREE 17 /* text, read only: JSON text of the current element */
#define VELQUOR_JSON_PROP_XTEXT 18 /* text, "": value text of the current element */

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
#define VELQUOR_JSON_METHOD_CONFIG 2 /* (string setting) -> string: "Name=Value" sets, "Name" queries */
#define VELQUOR_JSON_METHOD_ENDARRAY 3 /* (): the writer closes the array it opened (StartArray) */
#define VELQUOR_JSON_METHOD_ENDOBJECT 4 /* (): the writer closes the object it opened (StartObject) */
#define VELQUOR_JSON_METHOD_FLUSH 5 /* (): ends the input of the parse (the Parse calls since the last Reset): 0, or the code of a document that stopped short or held no value (see the top of this file). It hands nothing to the output: the writer puts each piece into OutputData, the file or the stream as it is written, and closes the file (the stream with CloseOutputStreamAfterProcess) when its document is complete. On an object that has only written (no Parse), Flush answers 0 once the written document is complete and 10232 "Invalid Action: Flush operation is not permitted in the current state." while a container is still open. */
#define VELQUOR_JSON_METHOD_HASXPATH 9        /* (string path) -> int: 1 when the path resolves (XPath does not move), else 0 */
#define VELQUOR_JSON_METHOD_INSERTPROPERTY 10 /* (string name, string value, int valueType, int position): inserts a property at XPath (valueType: 0 object, 1 array, 2 string, 3 number, 4 boolean, 5 null) */
#define VELQUOR_JSON_METHOD_INSERTVALUE 11    /* (string value, int valueType, int position): inserts a value into the array at XPath */
#define VELQUOR_JSON_METHOD_PARSE 12 /* (): parses InputData, InputFile or the input stream, raising the document events; the parse's code (see the codes below) */
#define VELQUOR_JSON_METHOD_PUTNAME 13     /* (string name): the writer writes a property name */
#define VELQUOR_JSON_METHOD_PUTPROPERTY 14 /* (string name, string value, int valueType): the writer writes a property */
#define VELQUOR_JSON_METHOD_PUTRAW 15      /* (string text): the writer writes the text as it is */
#define VELQUOR_JSON_METHOD_PUTVALUE 16    /* (string value, int valueType): the writer writes a value */
#define VELQUOR_JSON_METHOD_REMOVE 17 /* (): removes the element at XPath from the document */
#define VELQUOR_JSON_METHOD_RESET 18 /* (): every property and setting back to its default */
#define VELQUOR_JSON_METHOD_SAVE 19 /* (): writes the document to OutputFile, OutputData or the stream */
#define VELQUOR_JSON_METHOD_SETINPUTSTREAM 20 /* (pointer stream): Parse reads a stream: 0 none, 1 the host sink's stream events 500-509, else a stream object (Velquor_Stream) */
#define VELQUOR_JSON_METHOD_SETNAME 21 /* (string name): renames the element at XPath */
#define VELQUOR_JSON_METHOD_SETOUTPUTSTREAM 22 /* (pointer stream): the writer writes to a stream, as SetInputStream */
#define VELQUOR_JSON_METHOD_SETVALUE 23 /* (string value, int valueType): sets the value of the element at XPath */
#define VELQUOR_JSON_METHOD_STARTARRAY 24 /* (): the writer opens an array */
#define VELQUOR_JSON_METHOD_STARTOBJECT 25 /* (): the writer opens an object */
#define VELQUOR_JSON_METHOD_TRYXPATH 26 /* (string path) -> int: 1 and XPath moves there when the path resolves, else 0 */

/* Events (sink ids; arguments by value). */
#define VELQUOR_JSON_EVENT_CHARACTERS 1 /* (text text) */
#define VELQUOR_JSON_EVENT_ENDDOCUMENT 2 /* () */
#define VELQUOR_JSON_EVENT_ENDELEMENT 3 /* (text element) */
#define VELQUOR_JSON_EVENT_ERROR 4 /* (int errorCode, text description) */
#define VELQUOR_JSON_EVENT_IGNORABLEWHITESPACE 5 /* (text text) */
#define VELQUOR_JSON_EVENT_JSON 6 /* (text text): each piece written */
#define VELQUOR_JSON_EVENT_STARTDOCUMENT 7 /* () */
#define VELQUOR_JSON_EVENT_STARTELEMENT 8 /* (text element) */

/* Config names (Config "Name=value" sets, "Name" queries; names ignore
 * ASCII case). Beside the frame's names of common.h:
 *   "CacheContent"  keep the input text, for XSubTree (default 1).
 *   "CloseInputStreamAfterProcess"  close the input stream after Parse (default
 *       True).
 *   "CloseOutputStreamAfterProcess"  close the output stream when the written
 *       document is complete or saved (default True).
 *   "EscapeForwardSlashes"  write "/" as "\/" (default True).
 *   "ReturnRawString"  1: values as written (StringProcessingOptions 0); 0:
 *       unquoted and unescaped (3).
 *   "IgnoreExtraChars"  text after the document is not an error.
 *   "FireEventsOnBrackets"  StartElement and EndElement for "[" and "]" too.
 *   "StringProcessingOptions"  1 strips the quotes of string values, 2 decodes
 *       their escapes (3 both).
 *   "XpathNotation"  2: paths are JSONPath.
 *   "ShowXTextForComplexElement"  XText of an object or array is its JSON text.
 *   "RecordStartDelimiter", "RecordEndDelimiter"  the delimiters of InputFormat
 *       2.
 *   "InputFormat"  0 one document; 1 documents one after another; 2 documents
 *       between the record delimiters; 3 lines of documents (BuildDOM must be
 *       off for 1 to 3).
 *   "ElementXPath"  the path of the element being parsed (query only).
 *   "PrettyPrint"  indent written and saved JSON (default False). */

/* Memory of a parse with BuildDOM: 16 bytes for each element (the root,
 * every member and every array item) and 16 for each object or array with
 * members or items. With CacheContent (default) the document is kept, and
 * the tree reads its names and values in it: a text is copied (8 bytes, the
 * text and a NUL, in steps of 8) only when StringProcessingOptions decodes
 * escapes in it, or when it is set by editing. Without CacheContent every
 * name and value is copied so. Beside the kept document the tree of common
 * documents is 0.5 to 1.6 times its size (0.5 for posts of long texts, 1.6
 * for coordinate pairs; a list of one-digit numbers, 2 bytes an element,
 * 8). While it parses, the elements of the containers still open take 16
 * bytes each once more. An object or array holds at most 67,108,864
 * members or items: a document with more is refused with 10232, an insert
 * into one that holds that many with 202. The
 * storage of a tree that is released (Destroy, Reset, the next document) is
 * kept in the process for the next tree of about its size, shared by all
 * objects and threads without a lock: at most 8 blocks of 1 to 64 MiB, 96
 * MiB together.
 *
 * The deepest nesting of objects and arrays that Parse reads (Python's json
 * module reads up to about 1000). */
#define VELQUOR_JSON_MAX_DEPTH 10000

/* Validate (default True): Parse refuses, with 10232, what RFC 8259 refuses
 * in values: numbers outside its grammar ("01", "1.", "-", "+1", "1e"),
 * literals not in lower case, control characters in strings and escapes
 * other than \" \\ \/ \b \f \n \r \t \uXXXX; the lenient forms stay
 * (comments, trailing commas, InputFormat's record formats). Off, those
 * values are read as they stand. \u0000 is kept in names and values (the
 * texts that Get returns end at it; Save writes it back). */

/* Result codes. */
#define VELQUOR_JSON_ERR_INVALID_ARGUMENT 202 /* tree edits and parser options */
#define VELQUOR_JSON_ERR_NO_ELEMENT 207       /* XElementType without a current element */
#define VELQUOR_JSON_ERR_TOO_DEEP 10000       /* "The document nests deeper than 10000 levels." */
#define VELQUOR_JSON_ERR_INVALID 10232        /* invalid markup, a writer call out of place, a bad value */
#define VELQUOR_JSON_ERR_INVALID_XPATH 10233  /* a path that selects nothing */
#define VELQUOR_JSON_ERR_NO_TREE 10234        /* a selection or parse without a document tree */

/* Config names of this component: [component settings] (common.h), beside
 * those named above. */
VELQUOR_DECLARE_COMPONENT(JSON)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_JSON_H */
