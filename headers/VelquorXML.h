/* VelquorXML: the XML component for Objective-C hosts. Parses XML text or a
 * file with SAX-style events, navigates the document by XPath, reads its
 * elements, attributes, namespaces and comments, and writes XML through a
 * sequence of write calls. Events reach the delegate from inside the call
 * that causes them.
 *
 * The members of the four collections take the index first: namespace
 * declarations, attributes and children of the current element, comments.
 * onEvalEntity:: receives the entity's value by reference: a delegate that
 * stores another string through the pointer makes it the entity's value (nil
 * makes it empty). Methods 22 and 23 (streams) of the component have no
 * selector. */
#ifndef VELQUOR_XML_OBJC_H
#define VELQUOR_XML_OBJC_H

#import "VelquorBinding.h"
#include "velquor/data/xml.h"

#define VELQUOR_XML_PROPERTIES(X)                                                                      \
  X(BOOL, RW, buildDOM, BuildDOM, VELQUOR_XML_PROP_BUILDDOM)                                           \
  X(STR, RW, inputData, InputData, VELQUOR_XML_PROP_INPUTDATA)                                         \
  X(STR, RW, inputFile, InputFile, VELQUOR_XML_PROP_INPUTFILE)                                         \
  X(INT, RW, namespaceCount, NamespaceCount, VELQUOR_XML_PROP_NAMESPACECOUNT)                          \
  X(STR, IRW, namespacePrefix, NamespacePrefix, VELQUOR_XML_PROP_NAMESPACEPREFIX)                      \
  X(STR, IRW, namespaceURI, NamespaceURI, VELQUOR_XML_PROP_NAMESPACEURI)                               \
  X(STR, RW, outputData, OutputData, VELQUOR_XML_PROP_OUTPUTDATA)                                      \
  X(STR, RW, outputFile, OutputFile, VELQUOR_XML_PROP_OUTPUTFILE)                                      \
  X(BOOL, RW, overwrite, Overwrite, VELQUOR_XML_PROP_OVERWRITE)                                        \
  X(BOOL, RW, validate, Validate, VELQUOR_XML_PROP_VALIDATE)                                           \
  X(INT, RW, attrCount, AttrCount, VELQUOR_XML_PROP_ATTRCOUNT)                                         \
  X(STR, IRO, attrName, AttrName, VELQUOR_XML_PROP_ATTRNAME)                                           \
  X(STR, IRO, attrNamespace, AttrNamespace, VELQUOR_XML_PROP_ATTRNAMESPACE)                            \
  X(STR, IRO, attrPrefix, AttrPrefix, VELQUOR_XML_PROP_ATTRPREFIX)                                     \
  X(STR, IRO, attrValue, AttrValue, VELQUOR_XML_PROP_ATTRVALUE)                                        \
  X(INT, RW, XChildCount, XChildCount, VELQUOR_XML_PROP_XCHILDCOUNT)                                   \
  X(STR, IRO, XChildName, XChildName, VELQUOR_XML_PROP_XCHILDNAME)                                     \
  X(STR, IRO, XChildNamespace, XChildNamespace, VELQUOR_XML_PROP_XCHILDNAMESPACE)                      \
  X(STR, IRO, XChildPrefix, XChildPrefix, VELQUOR_XML_PROP_XCHILDPREFIX)                               \
  X(STR, IRO, XChildXText, XChildXText, VELQUOR_XML_PROP_XCHILDXTEXT)                                  \
  X(INT, RW, XCommentCount, XCommentCount, VELQUOR_XML_PROP_XCOMMENTCOUNT)                             \
  X(STR, IRW, XCommentText, XCommentText, VELQUOR_XML_PROP_XCOMMENTTEXT)                               \
  X(STR, RW, XElement, XElement, VELQUOR_XML_PROP_XELEMENT)                                            \
  X(STR, RW, XMLDeclarationEncoding, XMLDeclarationEncoding, VELQUOR_XML_PROP_XMLDECLARATIONENCODING)  \
  X(BOOL, RW, XMLDeclarationStandalone, XMLDeclarationStandalone, VELQUOR_XML_PROP_XMLDECLARATIONSTANDALONE) \
  X(STR, RW, XMLDeclarationVersion, XMLDeclarationVersion, VELQUOR_XML_PROP_XMLDECLARATIONVERSION)     \
  X(STR, RW, XNamespace, XNamespace, VELQUOR_XML_PROP_XNAMESPACE)                                      \
  X(STR, RO, XParent, XParent, VELQUOR_XML_PROP_XPARENT)                                               \
  X(STR, RW, XPath, XPath, VELQUOR_XML_PROP_XPATH)                                                     \
  X(STR, RW, XPrefix, XPrefix, VELQUOR_XML_PROP_XPREFIX)                                               \
  X(STR, RO, XSubTree, XSubTree, VELQUOR_XML_PROP_XSUBTREE)                                            \
  X(STR, RW, XText, XText, VELQUOR_XML_PROP_XTEXT)

/* putAttr::: and putElement::: take name, namespace URI and value;
 * startElement:: name and namespace URI. */
#define VELQUOR_XML_METHODS(X)                                           \
  X(STR, config, VELQUOR_XML_METHOD_CONFIG, STR)                         \
  X(VOID, endElement, VELQUOR_XML_METHOD_ENDELEMENT, NONE)               \
  X(VOID, flush, VELQUOR_XML_METHOD_FLUSH, NONE)                         \
  X(STR, getAttr, VELQUOR_XML_METHOD_GETATTR, STR)                       \
  X(BOOL, hasXPath, VELQUOR_XML_METHOD_HASXPATH, STR)                    \
  X(VOID, loadDOM, VELQUOR_XML_METHOD_LOADDOM, STR)                      \
  X(VOID, loadSchema, VELQUOR_XML_METHOD_LOADSCHEMA, STR)                \
  X(VOID, parse, VELQUOR_XML_METHOD_PARSE, NONE)                         \
  X(VOID, putAttr, VELQUOR_XML_METHOD_PUTATTR, STR, STR, STR)            \
  X(VOID, putCData, VELQUOR_XML_METHOD_PUTCDATA, STR)                    \
  X(VOID, putComment, VELQUOR_XML_METHOD_PUTCOMMENT, STR)                \
  X(VOID, putElement, VELQUOR_XML_METHOD_PUTELEMENT, STR, STR, STR)      \
  X(VOID, putRaw, VELQUOR_XML_METHOD_PUTRAW, STR)                        \
  X(VOID, putString, VELQUOR_XML_METHOD_PUTSTRING, STR)                  \
  X(VOID, removeAttr, VELQUOR_XML_METHOD_REMOVEATTR, STR)                \
  X(VOID, removeChildren, VELQUOR_XML_METHOD_REMOVECHILDREN, NONE)       \
  X(VOID, removeElement, VELQUOR_XML_METHOD_REMOVEELEMENT, NONE)         \
  X(VOID, reset, VELQUOR_XML_METHOD_RESET, NONE)                         \
  X(VOID, save, VELQUOR_XML_METHOD_SAVE, NONE)                           \
  X(VOID, saveDOM, VELQUOR_XML_METHOD_SAVEDOM, STR)                      \
  X(VOID, startElement, VELQUOR_XML_METHOD_STARTELEMENT, STR, STR)       \
  X(BOOL, tryXPath, VELQUOR_XML_METHOD_TRYXPATH, STR)

/* Delegate methods: onStartElement:::: and onEndElement:::: get namespace
 * URI, local name, qualified name and YES for an empty element;
 * onSpecialSection:: the section ("CDATA") and its text; onStartPrefixMapping::
 * prefix and URI; onEvalEntity:: the entity and its value by reference. */
#define VELQUOR_XML_EVENTS(X)                                                              \
  X(Characters, VELQUOR_XML_EVENT_CHARACTERS, EVENT, STR)                                  \
  X(Comment, VELQUOR_XML_EVENT_COMMENT, EVENT, STR)                                        \
  X(EndElement, VELQUOR_XML_EVENT_ENDELEMENT, EVENT, STR, STR, STR, BOOL)                  \
  X(EndPrefixMapping, VELQUOR_XML_EVENT_ENDPREFIXMAPPING, EVENT, STR)                      \
  X(Error, VELQUOR_XML_EVENT_ERROR, ERROR, INT, STR)                                       \
  X(EvalEntity, VELQUOR_XML_EVENT_EVALENTITY, EVENT, STR, STRREF)                          \
  X(IgnorableWhitespace, VELQUOR_XML_EVENT_IGNORABLEWHITESPACE, EVENT, STR)                \
  X(Meta, VELQUOR_XML_EVENT_META, EVENT, STR)                                              \
  X(PI, VELQUOR_XML_EVENT_PI, EVENT, STR)                                                  \
  X(SpecialSection, VELQUOR_XML_EVENT_SPECIALSECTION, EVENT, STR, STR)                     \
  X(StartElement, VELQUOR_XML_EVENT_STARTELEMENT, EVENT, STR, STR, STR, BOOL)              \
  X(StartPrefixMapping, VELQUOR_XML_EVENT_STARTPREFIXMAPPING, EVENT, STR, STR)             \
  X(XML, VELQUOR_XML_EVENT_XML, EVENT, STR)

VELQUOR_BINDING_INTERFACE(VelquorXML, XML, xml, VELQUOR_XML_PROPERTIES, VELQUOR_XML_METHODS, VELQUOR_XML_EVENTS)

#endif
