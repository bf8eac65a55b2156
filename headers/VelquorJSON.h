/* VelquorJSON: the JSON component for Objective-C hosts. Parses JSON text or
 * a file with SAX-style events, navigates and edits the document by path
 * (XPath), and writes JSON through a sequence of write calls. Events reach
 * the delegate from inside the call that causes them (parse above all).
 *
 *   VelquorJSON* json = [VelquorJSON json];
 *   json.inputData = @"{\"a\":[1,2]}";
 *   [json parse];
 *   json.XPath = @"/json/a/[2]";
 *   NSString* two = json.XText;
 *
 * Properties XChildElementType:, XChildName: and XChildXText: take the
 * position of a child of the current element, counted from 0. Methods 6, 7,
 * 8 and the stream methods 20 and 22 of the component have no selector. */
#ifndef VELQUOR_JSON_OBJC_H
#define VELQUOR_JSON_OBJC_H

#import "VelquorBinding.h"
#include "velquor/data/json.h"

#define VELQUOR_JSON_PROPERTIES(X)                                               \
  X(BOOL, RW, buildDOM, BuildDOM, VELQUOR_JSON_PROP_BUILDDOM)                    \
  X(STR, RW, inputData, InputData, VELQUOR_JSON_PROP_INPUTDATA)                  \
  X(STR, RW, inputFile, InputFile, VELQUOR_JSON_PROP_INPUTFILE)                  \
  X(STR, RW, outputData, OutputData, VELQUOR_JSON_PROP_OUTPUTDATA)               \
  X(STR, RW, outputFile, OutputFile, VELQUOR_JSON_PROP_OUTPUTFILE)               \
  X(BOOL, RW, overwrite, Overwrite, VELQUOR_JSON_PROP_OVERWRITE)                 \
  X(BOOL, RW, validate, Validate, VELQUOR_JSON_PROP_VALIDATE)                    \
  X(INT, RW, XChildCount, XChildCount, VELQUOR_JSON_PROP_XCHILDCOUNT)            \
  X(INT, IRO, XChildElementType, XChildElementType, VELQUOR_JSON_PROP_XCHILDELEMENTTYPE) \
  X(STR, IRO, XChildName, XChildName, VELQUOR_JSON_PROP_XCHILDNAME)              \
  X(STR, IRO, XChildXText, XChildXText, VELQUOR_JSON_PROP_XCHILDXTEXT)           \
  X(STR, RW, XElement, XElement, VELQUOR_JSON_PROP_XELEMENT)                     \
  X(INT, RO, XElementType, XElementType, VELQUOR_JSON_PROP_XELEMENTTYPE)         \
  X(STR, RW, XErrorPath, XErrorPath, VELQUOR_JSON_PROP_XERRORPATH)               \
  X(STR, RO, XParent, XParent, VELQUOR_JSON_PROP_XPARENT)                        \
  X(STR, RW, XPath, XPath, VELQUOR_JSON_PROP_XPATH)                              \
  X(STR, RO, XSubTree, XSubTree, VELQUOR_JSON_PROP_XSUBTREE)                     \
  X(STR, RW, XText, XText, VELQUOR_JSON_PROP_XTEXT)

/* insertProperty:::: name, value, value type, position; insertValue:::
 * value, value type, position (positions: 0 before the current element, 1
 * after it, 2 first child, 3 last child). */
#define VELQUOR_JSON_METHODS(X)                                                   \
  X(STR, config, VELQUOR_JSON_METHOD_CONFIG, STR)                                 \
  X(VOID, endArray, VELQUOR_JSON_METHOD_ENDARRAY, NONE)                           \
  X(VOID, endObject, VELQUOR_JSON_METHOD_ENDOBJECT, NONE)                         \
  X(VOID, flush, VELQUOR_JSON_METHOD_FLUSH, NONE)                                 \
  X(BOOL, hasXPath, VELQUOR_JSON_METHOD_HASXPATH, STR)                            \
  X(VOID, insertProperty, VELQUOR_JSON_METHOD_INSERTPROPERTY, STR, STR, INT, INT) \
  X(VOID, insertValue, VELQUOR_JSON_METHOD_INSERTVALUE, STR, INT, INT)            \
  X(VOID, parse, VELQUOR_JSON_METHOD_PARSE, NONE)                                 \
  X(VOID, putName, VELQUOR_JSON_METHOD_PUTNAME, STR)                              \
  X(VOID, putProperty, VELQUOR_JSON_METHOD_PUTPROPERTY, STR, STR, INT)            \
  X(VOID, putRaw, VELQUOR_JSON_METHOD_PUTRAW, STR)                                \
  X(VOID, putValue, VELQUOR_JSON_METHOD_PUTVALUE, STR, INT)                       \
  X(VOID, remove, VELQUOR_JSON_METHOD_REMOVE, NONE)                               \
  X(VOID, reset, VELQUOR_JSON_METHOD_RESET, NONE)                                 \
  X(VOID, save, VELQUOR_JSON_METHOD_SAVE, NONE)                                   \
  X(VOID, setName, VELQUOR_JSON_METHOD_SETNAME, STR)                              \
  X(VOID, setValue, VELQUOR_JSON_METHOD_SETVALUE, STR, INT)                       \
  X(VOID, startArray, VELQUOR_JSON_METHOD_STARTARRAY, NONE)                       \
  X(VOID, startObject, VELQUOR_JSON_METHOD_STARTOBJECT, NONE)                     \
  X(BOOL, tryXPath, VELQUOR_JSON_METHOD_TRYXPATH, STR)

/* Delegate methods: onCharacters:(text), onEndDocument, onEndElement:(element),
 * onError::(code, description), onIgnorableWhitespace:(text), onJSON:(text
 * written), onStartDocument, onStartElement:(element). */
#define VELQUOR_JSON_EVENTS(X)                                                  \
  X(Characters, VELQUOR_JSON_EVENT_CHARACTERS, EVENT, STR)                      \
  X(EndDocument, VELQUOR_JSON_EVENT_ENDDOCUMENT, EVENT, NONE)                   \
  X(EndElement, VELQUOR_JSON_EVENT_ENDELEMENT, EVENT, STR)                      \
  X(Error, VELQUOR_JSON_EVENT_ERROR, ERROR, INT, STR)                           \
  X(IgnorableWhitespace, VELQUOR_JSON_EVENT_IGNORABLEWHITESPACE, EVENT, STR)    \
  X(JSON, VELQUOR_JSON_EVENT_JSON, EVENT, STR)                                  \
  X(StartDocument, VELQUOR_JSON_EVENT_STARTDOCUMENT, EVENT, NONE)               \
  X(StartElement, VELQUOR_JSON_EVENT_STARTELEMENT, EVENT, STR)

VELQUOR_BINDING_INTERFACE(VelquorJSON, JSON, json, VELQUOR_JSON_PROPERTIES, VELQUOR_JSON_METHODS, VELQUOR_JSON_EVENTS)

#endif
