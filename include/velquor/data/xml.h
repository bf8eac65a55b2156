/* The XML component (Velquor_XML_*): its property, method and event
 * numbers, its settings, its result codes and its fourteen functions.
 *
 * Paths (XPath, HasXPath, TryXPath) are written a step per level from the
 * root: "/" and the root's name (or "[1]": "/[1]" is the root), then per
 * level a child's name, a name with "[n]" for its n-th child of that name,
 * "[i]" for the i-th child element whatever its name ("/[1]/[i]"), counted
 * from 1, "[last()]" or "[last()-k]", name[@attr] or name[@attr='value'];
 * "..", "next()", "prev()" move to the parent and the siblings. In
 * <r><a x="1"/><b/><a x="2"><c/></a></r>, "/r/a[2]/c", "/[1]/[3]/[1]" and
 * "/r/a[@x='2']/c" all reach c. A path without the leading "/" goes on from
 * the current element. A step to the n-th child ("[i]", "name[n]",
 * "[last()-k]", "prev()", XChildName(i) and the other child properties)
 * costs the same whatever n: the children of an element are listed once, 4
 * bytes each, for the last four elements stepped into (beside the document,
 * which takes about twice the input's size), until the document
 * changes.
 *
 * Text: every event, property and saved text is UTF-8, whatever encoding
 * the input came in (a byte-order mark, the declaration, "UseEncoding") and
 * whether it came as InputData, InputFile or a stream: UTF-8 input stays as
 * it stands, a broken UTF-8 sequence reads as U+FFFD, UTF-16, UTF-32 and
 * other charsets are converted. InputData without a declaration is taken as
 * it stands (invalid UTF-8 included); files and streams without a mark or a
 * declaration are read as UTF-8.
 *
 * Line ends: with Validate on, in text, CDATA sections, comments and
 * processing instructions each CR LF pair and each lone CR of the input
 * reads as one LF, as XML prescribes (a character reference &#13; stays a
 * CR), and an attribute value reads TAB, LF and CR as spaces; with Validate
 * off (HTML) text is read as it stands. The writer writes what a reader would
 * change: a CR as "&#13;" in text and attribute values (a CDATA section is
 * closed around it), TAB and LF of attribute values as "&#9;" and "&#10;";
 * a comment keeps its CR, which no reference can stand for there. */
#ifndef VELQUOR_XML_H
#define VELQUOR_XML_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Properties. Get also takes the number + 10000 and + 20000; Set only the
 * number. Indexed properties (i) take an index that the reader checks: out
 * of range, Get gives an empty text with code 432, Set returns 432 and
 * CheckIndex 280. "set accepted": Set returns 0 and changes nothing.
 *
 * Calls from a handler. From an event of Parse or Flush, a call that would
 * parse again or change the document being built (Parse, Flush, LoadDOM,
 * RemoveChildren, RemoveElement, a Set of XText) is refused with 143 before
 * anything changes; Reset there returns 0 and follows once the parse has
 * returned, which then fails with 301 "Interrupted." (common.h, "Calls from
 * a handler").
 */
#define VELQUOR_XML_PROP_BUILDDOM 1 /* bool: default true */
#define VELQUOR_XML_PROP_INPUTDATA 2 /* text, "": parsed without file or stream */
#define VELQUOR_XML_PROP_INPUTFILE 3 /* text, "": file that Parse reads */
#define VELQUOR_XML_PROP_NAMESPACECOUNT 4 /* int, 0: set accepted */
#define VELQUOR_XML_PROP_NAMESPACEPREFIX 5 /* text, indexed: the prefix of namespace i of the element at XPath (a Set is accepted and changes nothing) */
#define VELQUOR_XML_PROP_NAMESPACEURI 6 /* text, indexed: the URI of namespace i (a Set is accepted and changes nothing) */
#define VELQUOR_XML_PROP_OUTPUTDATA 7 /* text, "": what the writer produced */
#define VELQUOR_XML_PROP_OUTPUTFILE 8 /* text, "": file that the writer writes */
#define VELQUOR_XML_PROP_OVERWRITE 9 /* bool: default false */
#define VELQUOR_XML_PROP_VALIDATE 10 /* bool: default true */
#define VELQUOR_XML_PROP_ATTRCOUNT 11 /* int, 0: set accepted */
#define VELQUOR_XML_PROP_ATTRNAME 12 /* text, read only, indexed: local name */
#define VELQUOR_XML_PROP_ATTRNAMESPACE 13 /* text, read only, indexed: the namespace URI of attribute i */
#define VELQUOR_XML_PROP_ATTRPREFIX 14 /* text, read only, indexed: the prefix of attribute i */
#define VELQUOR_XML_PROP_ATTRVALUE 15 /* text, read only, indexed: the value of attribute i */
#define VELQUOR_XML_PROP_XCHILDCOUNT 16 /* int, 0: set accepted */
#define VELQUOR_XML_PROP_XCHILDNAME 17 /* text, read only, indexed: qualified name */
#define VELQUOR_XML_PROP_XCHILDNAMESPACE 18 /* text, read only, indexed: the namespace URI of child i */
#define VELQUOR_XML_PROP_XCHILDPREFIX 19 /* text, read only, indexed: the prefix of child i */
#define VELQUOR_XML_PROP_XCHILDXTEXT 20 /* text, read only, indexed: the text of child i */
#define VELQUOR_XML_PROP_XCOMMENTCOUNT 21 /* int, 0: reads 0, set accepted */
#define VELQUOR_XML_PROP_XCOMMENTTEXT 22 /* text, "": reads empty, set accepted */
#define VELQUOR_XML_PROP_XELEMENT 23 /* text, "": qualified name; set "" only (else 702) */
#define VELQUOR_XML_PROP_XMLDECLARATIONENCODING 24 /* text: default "utf-8"; empty: no encoding */
#define VELQUOR_XML_PROP_XMLDECLARATIONSTANDALONE 25 /* bool: default true */
#define VELQUOR_XML_PROP_XMLDECLARATIONVERSION 26 /* text: default "1.0"; empty: no declaration */
#define VELQUOR_XML_PROP_XNAMESPACE 27 /* text, "": as XElement */
#define VELQUOR_XML_PROP_XPARENT 28 /* text, read only: parent's local name */
#define VELQUOR_XML_PROP_XPATH 29 /* text, "": current path; a write moves */
#define VELQUOR_XML_PROP_XPREFIX 30 /* text, "": as XElement */
#define VELQUOR_XML_PROP_XSUBTREE 31 /* text, read only: input text of the element */
#define VELQUOR_XML_PROP_XTEXT 32 /* text, "": a write replaces it */

/* Methods (Do also takes the number + 10000). Text and boolean results go
 * to the argument slot after the last argument. SetInputStream and
 * SetOutputStream argv[0]: 0 none, 1 the component's callback stream (sink
 * ids 500 to 509 carrying the method number 22 or 23), anything else a host
 * stream object. */
#define VELQUOR_XML_METHOD_CONFIG 2           /* (string setting) -> string: "Name=Value" sets, "Name" queries */
#define VELQUOR_XML_METHOD_ENDELEMENT 3 /* (): the writer closes the element it opened last */
#define VELQUOR_XML_METHOD_FLUSH 4 /* (): ends the input of an incremental parse: the
 * end-of-document checks that Parse makes after its last chunk run on what the
 * parser holds, raising the last Characters, and answer their code (0, or 206
 * elements still open, 211, 205 "Invalid end state for parser."). It does
 * nothing to the writer. On an object that has only written (nothing parsed
 * since its creation or Reset), and after a Parse (which has ended its input
 * already), it finds no markup: 210 "DOM tree unavailable: no XML markup was
 * found in input text." with BuildDOM on, 205 "no XML markup was found in
 * input text." with it off; OutputData holds what was written all the same.
 * The writer needs no Flush: OutputData and the output stream take each piece
 * as it is written, OutputFile takes it in blocks and the rest when Save
 * closes the writer (or Reset or the object's end does). */
#define VELQUOR_XML_METHOD_GETATTR 5          /* (string name) -> string: the attribute's value on the element at XPath */
#define VELQUOR_XML_METHOD_HASXPATH 6         /* (string path) -> int: 1 when the path resolves (XPath does not move), else 0 */
#define VELQUOR_XML_METHOD_LOADDOM 7          /* (string file): loads a document saved by SaveDOM */
#define VELQUOR_XML_METHOD_LOADSCHEMA 8       /* (string schema): not implemented: 702 */
#define VELQUOR_XML_METHOD_PARSE 9 /* (): parses InputData, InputFile or the input stream, raising the document events; the parse's code (see the codes below) */
#define VELQUOR_XML_METHOD_PUTATTR 10         /* (string name, string namespaceUri, string value): the writer writes an attribute */
#define VELQUOR_XML_METHOD_PUTCDATA 11        /* (string text): the writer writes a CDATA section */
#define VELQUOR_XML_METHOD_PUTCOMMENT 12      /* (string text): the writer writes a comment */
#define VELQUOR_XML_METHOD_PUTELEMENT 13      /* (string name, string namespaceUri, string value): the writer writes an element with its text */
#define VELQUOR_XML_METHOD_PUTRAW 14          /* (string text): the writer writes the text as it is */
#define VELQUOR_XML_METHOD_PUTSTRING 15       /* (string text): the writer writes the text, escaped */
#define VELQUOR_XML_METHOD_REMOVEATTR 16      /* (string name): not implemented: 702 */
#define VELQUOR_XML_METHOD_REMOVECHILDREN 17 /* (): removes the children of the element at XPath */
#define VELQUOR_XML_METHOD_REMOVEELEMENT 18 /* (): removes the element at XPath */
#define VELQUOR_XML_METHOD_RESET 19 /* (): every property and setting back to its default */
#define VELQUOR_XML_METHOD_SAVE 20 /* (): writes the parsed document (if any) to OutputFile, OutputData or the stream, closes the elements the writer still has open and ends its output (the file is complete and closed) */
#define VELQUOR_XML_METHOD_SAVEDOM 21         /* (string file): saves the parsed document */
#define VELQUOR_XML_METHOD_SETINPUTSTREAM 22  /* (pointer stream): Parse reads a stream: 0 none, 1 the host sink's stream events, else a stream object */
#define VELQUOR_XML_METHOD_SETOUTPUTSTREAM 23 /* (pointer stream): the writer writes to a stream: 0 none, 1 the host sink's stream events, else a stream object */
#define VELQUOR_XML_METHOD_STARTELEMENT 24    /* (string name, string namespaceUri): the writer opens an element */
#define VELQUOR_XML_METHOD_TRYXPATH 25        /* (string path) -> int: 1 and XPath moves there when the path resolves, else 0 */

/* Events (sink ids). EvalEntity's value is passed by reference: the handler
 * may replace it. */
#define VELQUOR_XML_EVENT_CHARACTERS 1 /* (text text) */
#define VELQUOR_XML_EVENT_COMMENT 2 /* (text text) */
#define VELQUOR_XML_EVENT_ENDELEMENT 3 /* (text namespace, text element, text qualified, int isEmpty) */
#define VELQUOR_XML_EVENT_ENDPREFIXMAPPING 4 /* (text prefix) */
#define VELQUOR_XML_EVENT_ERROR 5 /* (int errorCode, text description) */
#define VELQUOR_XML_EVENT_EVALENTITY 6 /* (text entity, text& value) */
#define VELQUOR_XML_EVENT_IGNORABLEWHITESPACE 7 /* (text text) */
#define VELQUOR_XML_EVENT_META 8 /* (text text) */
#define VELQUOR_XML_EVENT_PI 9 /* (text text) */
#define VELQUOR_XML_EVENT_SPECIALSECTION 10 /* (text section, text text) */
#define VELQUOR_XML_EVENT_STARTELEMENT 11 /* (text namespace, text element, text qualified, int isEmpty) */
#define VELQUOR_XML_EVENT_STARTPREFIXMAPPING 12 /* (text prefix, text URI) */
#define VELQUOR_XML_EVENT_XML 13 /* (text text) */

/* Config names (Config "Name=value" sets, "Name" queries; names ignore
 * ASCII case; booleans answer "True" or "False" unless noted). Beside the
 * frame's names of common.h:
 *   "IgnoreBadAttributePrefixes", "IgnoreBadElementPrefixes"  undeclared
 *       prefixes are no error (default True).
 *   "IncludeUnknownPrefixes"  names keep an undeclared prefix.
 *   "AllowMoreThanOneRoot"  more than one top element is no error (default
 *       True).
 *   "AllowTextOutsideRoot"  text beside the top element is no error (default
 *       True).
 *   "UseEncoding"  the encoding that the input is read in.
 *   "PreserveWhitespace"  keep the white space around character data.
 *   "ErrorOnEmptyAttr"  GetAttr of an attribute that is absent fails with 107.
 *   "AllowLeadingDigit"  a digit may begin a name.
 *   "ValidateLessThanSign"  a '<' that starts no markup is error 204 (default
 *       True).
 *   "AllowReservedCharacters"  stray '<' and '&' and any byte in attribute
 *       names are accepted.
 *   "DisableEvalEntityEvent"  entity references raise no EvalEntity event.
 *   "HTMLComments"  comments may hold "--" and "<![" begins a declaration, as
 *       in HTML (query answers 1 or 0).
 *   "IncludeElementPrefix"  without ProcessNamespace, element names keep their
 *       prefix (default True).
 *   "ProcessNamespace"  resolve namespace prefixes, in the parser and the
 *       writer (default True).
 *   "StringProcessingOptions"  1: references expanded without BuildDOM too
 *       (query answers the number).
 *   "PreserveAll"  comments and processing instructions are kept in the
 *       document.
 *   "CacheContent", "KeepOriginalText"  keep the input text, which XSubTree and
 *       XContents need (default True).
 *   "XContents"  the text between the current element's tags (query only).
 *   "FlushOnEOL"  character data is delivered at each line feed (default True;
 *       query answers 1 or 0).
 *   "ExtraSpaceChars", "ExtraNameChars"  more white-space and name characters.
 *   "Offset"  the parser's input position (query only).
 *   "Interrupt"  a query stops the parse in progress.
 *   "CloseInputStreamAfterProcess"  close the input stream after Parse (default
 *       True).
 *   "CloseStream", "CloseOutputStreamAfterProcess"  close the output stream
 *       when the writer is done (default True).
 *   "IncludeXMLDeclaration"  the writer begins with the declaration (default
 *       True).
 *   "QuoteChar"  the writer's attribute quote (default '"').
 *   "Charset"  the writer's declared encoding (default "utf-8").
 *   "EOL"  the writer's line end (default CR LF).
 *   "Indent"  the writer's indentation (default one TAB).
 *   "CodePage"  as in common.h, also for the reader and writer. */

/* The most elements open at once in a parsed document (with Validate on). */
#define VELQUOR_XML_MAX_DEPTH 256

/* Result codes. */
#define VELQUOR_XML_ERR_INVALID_ATTRIBUTE_INDEX 101 /* "Invalid attribute index." */
#define VELQUOR_XML_ERR_NO_ATTRIBUTES 102           /* "No attributes available." */
#define VELQUOR_XML_ERR_INVALID_NAMESPACE_INDEX 103 /* "Invalid namespace index." */
#define VELQUOR_XML_ERR_NO_NAMESPACES 104           /* "No namespaces available." */
#define VELQUOR_XML_ERR_INVALID_ELEMENT_INDEX 105   /* "Invalid element index." */
#define VELQUOR_XML_ERR_NO_ELEMENTS 106             /* "No elements available." */
#define VELQUOR_XML_ERR_NO_SUCH_ATTRIBUTE 107       /* "Attribute does not exist." */
#define VELQUOR_XML_ERR_UNBALANCED_TAG 201          /* "Unbalanced element tag." */
#define VELQUOR_XML_ERR_UNKNOWN_ELEMENT_PREFIX 202 /* an element prefix that no namespace declares */
#define VELQUOR_XML_ERR_UNKNOWN_ATTRIBUTE_PREFIX 203 /* an attribute prefix that no namespace declares */
#define VELQUOR_XML_ERR_INVALID_MARKUP 204          /* "Invalid XML markup." */
#define VELQUOR_XML_ERR_INVALID_END_STATE 205       /* "Invalid end state for parser." */
#define VELQUOR_XML_ERR_UNBALANCED_DOCUMENT 206 /* the document ends with elements still open */
#define VELQUOR_XML_ERR_INVALID_XPATH 207           /* "Invalid XPath." */
#define VELQUOR_XML_ERR_NO_SUCH_CHILD 208           /* "No such child." */
#define VELQUOR_XML_ERR_TOP_ELEMENT_MISMATCH 209 /* an end tag that does not close the open element */
#define VELQUOR_XML_ERR_DOM_UNAVAILABLE 210         /* no document tree: set BuildDOM and parse again */
#define VELQUOR_XML_ERR_MORE_THAN_ONE_ROOT 211 /* a second top-level element */
#define VELQUOR_XML_ERR_TEXT_OUTSIDE_ROOT 212 /* text outside the root element */
#define VELQUOR_XML_ERR_TOO_DEEP 213 /* "The document nests deeper than 256 levels.": a start tag inside VELQUOR_XML_MAX_DEPTH open elements (with Validate; the engines that read XML answers report it too) */
#define VELQUOR_XML_ERR_SUBTREE_UNAVAILABLE 214     /* XSubTree needs KeepOriginalText */
#define VELQUOR_XML_ERR_CANNOT_OPEN_FILE 302        /* "Can't open file for reading." */
#define VELQUOR_XML_ERR_OUTPUT_EXISTS 304           /* OutputFile exists and Overwrite is False */
#define VELQUOR_XML_ERR_UTF16_UNSUPPORTED 306       /* UTF-16 text given to Input */
#define VELQUOR_XML_ERR_WRITER_STATE 401            /* a writer call that does not fit what was written */
#define VELQUOR_XML_ERR_WRITER_NAME 402             /* an invalid element or attribute name */
#define VELQUOR_XML_ERR_REWRITE_INDEX 555           /* the path value rewriter's index */
#define VELQUOR_XML_ERR_NOT_IMPLEMENTED 702         /* "Not yet implemented." */

/* Config names of this component: [component settings] (common.h), beside
 * those named above. */
VELQUOR_DECLARE_COMPONENT(XML)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_XML_H */
