/* A GMime program that the MIME tests run as a peer.
 *   gmime_peer parse FILE   prints each leaf part of the message as
 *                           "<content type>|<file name>|<decoded bytes in hex>"
 *   gmime_peer build        writes a multipart message of its own making
 *                           (a quoted-printable text part and a base64
 *                           attachment with a non-ASCII file name) to stdout */
#include <gmime/gmime.h>
#include <stdio.h>
#include <string.h>

/* Callback for g_mime_message_foreach in parse. It runs for containers as well as leaves, and
   writes one line for a leaf and nothing for a container. */
static void print_part(GMimeObject* parent, GMimeObject* part, gpointer data) {
  (void)parent;
  (void)data;
  if (!GMIME_IS_PART(part)) return;
  GMimeContentType* type = g_mime_object_get_content_type(part);
  char* mime = g_mime_content_type_get_mime_type(type);
  const char* name = g_mime_part_get_filename(GMIME_PART(part));
  printf("%s|%s|", mime, name != NULL ? name : "");
  /* The type text is a fresh string that the caller frees; the file name still belongs to the part
     and is not freed. */
  g_free(mime);
  GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part));
  if (content != NULL) {
    GMimeStream* mem = g_mime_stream_mem_new();
    /* Writing the wrapper out undoes the part's transfer encoding, so the hex shows decoded bytes:
       a body sent as "=C3=A9" prints as c3a9. */
    g_mime_data_wrapper_write_to_stream(content, mem);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem));
    for (guint i = 0; i < bytes->len; ++i) printf("%02x", bytes->data[i]);
    /* The byte array belongs to the memory stream, so the stream may go only after the loop has
       read it. */
    g_object_unref(mem);
  }
  /* Printed without content too, so such a part still gives a line that ends after the second bar. */
  printf("\n");
}

/* The result becomes the exit status: 1 when the file does not open, 2 when no message can be made
   from it, 0 after printing. */
static int parse(const char* path) {
  GMimeStream* file = g_mime_stream_file_open(path, "rb", NULL);
  if (file == NULL) return 1;
  GMimeParser* parser = g_mime_parser_new_with_stream(file);
  GMimeMessage* message = g_mime_parser_construct_message(parser, NULL);
  if (message == NULL) return 2;
  g_mime_message_foreach(message, print_part, NULL);
  g_object_unref(message);
  g_object_unref(parser);
  g_object_unref(file);
  return 0;
}

/* Takes raw bytes: the wrapper is marked as not encoded, and the given encoding is applied when
   the message is written. The caller owns the returned reference. */
static GMimePart* make_part(const char* type, const char* subtype, const char* bytes, size_t length,
                            GMimeContentEncoding encoding) {
  GMimePart* part = g_mime_part_new_with_type(type, subtype);
  GMimeStream* mem = g_mime_stream_mem_new_with_buffer(bytes, length);
  GMimeDataWrapper* content = g_mime_data_wrapper_new_with_stream(mem, GMIME_CONTENT_ENCODING_DEFAULT);
  g_mime_part_set_content(part, content);
  g_mime_part_set_content_encoding(part, encoding);
  g_object_unref(content);
  g_object_unref(mem);
  return part;
}

static int build(void) {
  GMimeMessage* message = g_mime_message_new(TRUE);
  g_mime_message_set_subject(message, "peer", NULL);
  GMimeMultipart* mixed = g_mime_multipart_new_with_subtype("mixed");
  /* Holds what quoted-printable must treat: two non-ASCII bytes, a literal "=" and a line over 76
     characters, which needs a soft break. The length passed below leaves out the closing NUL. */
  const char text[] = "caf\xC3\xA9 = price\r\nline two with a very long tail that goes past seventy-six characters easily\r\n";
  GMimePart* t = make_part("text", "plain", text, sizeof text - 1, GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
  g_mime_object_set_content_type_parameter(GMIME_OBJECT(t), "charset", "utf-8");
  g_mime_multipart_add(mixed, GMIME_OBJECT(t));
  char binary[300];
  /* 37 is odd, so the first 256 bytes take each byte value once, zero included; i = 7 gives 259,
     stored as 3. */
  for (int i = 0; i < 300; ++i) binary[i] = (char)(i * 37);
  GMimePart* b = make_part("application", "octet-stream", binary, sizeof binary, GMIME_CONTENT_ENCODING_BASE64);
  g_mime_part_set_filename(b, "\xE2\x82\xAC rates.txt");
  g_mime_multipart_add(mixed, GMIME_OBJECT(b));
  g_mime_message_set_mime_part(message, GMIME_OBJECT(mixed));
  GMimeFormatOptions* options = g_mime_format_options_new();
  g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
  GMimeStream* out = g_mime_stream_pipe_new(1);
  /* Without this, dropping the stream would also close descriptor 1, the process's stdout. */
  g_mime_stream_pipe_set_owner(GMIME_STREAM_PIPE(out), FALSE);
  g_mime_object_write_to_stream(GMIME_OBJECT(message), options, out);
  g_mime_stream_flush(out);
  g_object_unref(out);
  g_mime_format_options_free(options);
  /* The multipart took references of its own when the parts were added, so these drop just the
     ones from make_part. */
  g_object_unref(t);
  g_object_unref(b);
  g_object_unref(mixed);
  g_object_unref(message);
  return 0;
}

int main(int argc, char** argv) {
  g_mime_init();
  /* Stays 3 when the arguments match neither command, apart from parse's own 1 and 2. */
  int rc = 3;
  if (argc == 3 && strcmp(argv[1], "parse") == 0) rc = parse(argv[2]);
  if (argc == 2 && strcmp(argv[1], "build") == 0) rc = build();
  g_mime_shutdown();
  return rc;
}
