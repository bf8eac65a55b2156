// Each component's header against the component's tables, so that the two
// cannot drift: every property, method and event number of the tables has
// its #define in the header (and the header none the tables lack); every
// #define carries a comment, a property's comment starts with its type
// ("type, default: meaning") and says "read only" exactly when it is, a
// method's and an event's comment start with the arguments in parentheses
// (an event's with their types, checked against its signature), and
// every Config name the engine tests is written in the header in quotes or
// in a shared block (of common.h or another header) that the header names by
// its [tag].
//
// The Config names come from the engine itself: a name that no level takes
// travels the whole configuration chain, and the frame's name observer
// hands over every name a level compares it with on the way.
// First, so that the pragma covers the std::function code it brings in: at
// -O1 with the sanitizers GCC 12 warns maybe-uninitialized inside <regex>'s
// own std::function members, a false positive of the library's code.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/frame/config_setting.h"
#include "foundation/frame/declared_components.h"
#include "velquor.h"

namespace velquor {
namespace {

const std::string kInclude = std::string(VELQUOR_TEST_DATA) + "/../../include/";
const std::string kBindingHeaders = std::string(VELQUOR_TEST_DATA) + "/../../headers/";

struct Declared {
  const char* name;
  const ComponentDescription& (*describe)();
  void* (*create)(VelquorSink, void*, int);
  int (*destroy)(void*);
  int (*doMethod)(void*, int, int, void**, int*, int64_t*);
};
void PrintTo(const Declared& d, std::ostream* os) { *os << d.name; }

#define VELQUOR_LIST_COMPONENT(Comp) \
  Declared{#Comp, &DescribeComponent_##Comp, &Velquor_##Comp##_Create, &Velquor_##Comp##_Destroy, &Velquor_##Comp##_Do},
const Declared kDeclared[] = {VELQUOR_COMPONENTS(VELQUOR_LIST_COMPONENT)};
#undef VELQUOR_LIST_COMPONENT

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The comment texts of a header, each without its delimiters.
std::vector<std::string> Comments(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t at = text.find("/*"); at != std::string::npos; at = text.find("/*", at)) {
    const std::size_t end = text.find("*/", at + 2);
    if (end == std::string::npos) break;
    out.push_back(text.substr(at + 2, end - at - 2));
    at = end + 2;
  }
  return out;
}

// The names written in double quotes, alone or with an index or a value
// ("Name", "Name(i)", "Name=value").
std::set<std::string> QuotedNames(const std::string& text) {
  static const std::regex kQuoted("\"([A-Za-z][A-Za-z0-9_]*)(?:[(\\[=][^\"\\n]*)?\"");
  std::set<std::string> out;
  for (std::sregex_iterator it(text.begin(), text.end(), kQuoted), end; it != end; ++it) out.insert((*it)[1]);
  return out;
}

// The shared blocks: in the comments of the headers (common.h, or a
// component's header whose settings others share), a line that starts with
// "[tag]" and a sentence opens a block, which runs to the next such
// line or the comment's end; a block holds the Config names it quotes.
using Blocks = std::map<std::string, std::set<std::string>>;

// The header path of every component, read from velquor.h's includes, and
// the shared blocks of all of them.
struct Headers {
  std::map<std::string, std::string> ofComponent;
  Blocks blocks;
};

const Headers& AllHeaders() {
  static const Headers headers = [] {
    Headers h;
    static const std::regex kIncludeLine("#include \"(velquor/[a-z0-9/]+\\.h)\"");
    static const std::regex kDeclare("\nVELQUOR_DECLARE_COMPONENT\\((\\w+)\\)");  // not the macro's definition
    static const std::regex kTag("^\\s*\\*?\\s*\\[([^\\]]+)\\] [A-Z]");
    const std::string top = ReadFile(kInclude + "velquor.h");
    // common.h and the other headers without a component first: a block is
    // defined where its tag first opens a line, and a component's header may
    // start a line with a reference to it.
    std::vector<std::pair<std::string, std::string>> headers;
    for (std::sregex_iterator it(top.begin(), top.end(), kIncludeLine), end; it != end; ++it) {
      const std::string path = kInclude + (*it)[1].str();
      std::string text = ReadFile(path);
      std::smatch declared;
      if (std::regex_search(text, declared, kDeclare)) {
        h.ofComponent[declared[1]] = path;
        headers.emplace_back(path, std::move(text));
      } else {
        headers.emplace(headers.begin(), path, std::move(text));
      }
    }
    for (const auto& [path, text] : headers) {
      for (const std::string& comment : Comments(text)) {
        std::istringstream lines(comment);
        std::string line, tag, block;
        const auto close = [&] {
          if (!tag.empty()) h.blocks.emplace(tag, QuotedNames(block));
        };
        while (std::getline(lines, line)) {
          std::smatch opened;
          if (std::regex_search(line, opened, kTag)) {
            close();
            tag = opened[1];
            block.clear();
          }
          block += line + "\n";
        }
        close();
      }
    }
    return h;
  }();
  return headers;
}

// The shared blocks that document a run of property #defines: a set's
// members in the block's order.
const std::set<std::string> kMemberBlocks = {"certificate", "firewall"};

// One #define of a property, method or event number, with the comment that
// documents it: its own (trailing, or the comment just above it) or the
// shared block's tag of the run of #defines it belongs to.
struct Define {
  std::string constant;
  int number = 0;
  std::string comment;
  std::string blockTag;
  int line = 0;
};

struct ParsedHeader {
  std::map<int, Define> properties, methods, events;
  std::vector<Define> codes;  // _ERR_ defines
  std::string text;
};

// Parses the #defines of component comp. A comment that ends on the line
// above a #define without a comment of its own documents it; when that
// comment names a shared block by its [tag], the #defines that follow it
// without a blank line belong to the block.
ParsedHeader Parse(const std::string& path, const std::string& comp) {
  ParsedHeader parsed;
  parsed.text = ReadFile(path);
  const std::string prefix = "VELQUOR_" + Upper(comp) + "_";
  static const std::regex kDefine("^#define (VELQUOR_\\w+)\\s+\\(?(-?\\d+)\\)?\\s*(?:/\\*(.*?)(\\*/)?)?\\s*$");
  static const std::regex kTagRef("\\[([^\\]\\n]+)\\]");
  std::istringstream lines(parsed.text);
  std::string line, comment, runTag;
  bool inComment = false, commentJustEnded = false;
  Define* continued = nullptr;  // the #define whose trailing comment goes on
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    std::smatch m;
    if (!inComment && std::regex_match(line, m, kDefine) && m[1].str().rfind(prefix, 0) == 0) {
      Define d;
      d.constant = m[1];
      d.number = std::stoi(m[2]);
      d.line = number;
      if (m[3].matched) {
        d.comment = m[3];
        runTag.clear();
        inComment = !m[4].matched;  // a comment that goes on below belongs to this #define
      } else if (commentJustEnded) {
        std::smatch tag;
        std::string found;
        for (std::sregex_iterator it(comment.begin(), comment.end(), kTagRef), end; it != end; ++it) {
          if (kMemberBlocks.count((*it)[1]) != 0) found = (*it)[1];
        }
        if (!found.empty()) {
          runTag = found;
        } else {
          d.comment = comment;
          runTag.clear();
        }
      }
      d.blockTag = d.comment.empty() ? runTag : "";
      const std::string kind = d.constant.substr(prefix.size());
      Define* stored = nullptr;
      if (kind.rfind("PROP_", 0) == 0) stored = &(parsed.properties[d.number] = d);
      if (kind.rfind("METHOD_", 0) == 0) stored = &(parsed.methods[d.number] = d);
      if (kind.rfind("EVENT_", 0) == 0) stored = &(parsed.events[d.number] = d);
      if (kind.rfind("ERR_", 0) == 0) stored = &parsed.codes.emplace_back(d);
      continued = inComment ? stored : nullptr;
      commentJustEnded = false;
      continue;
    }
    if (line.find_first_not_of(" \t") == std::string::npos) runTag.clear();
    commentJustEnded = false;
    std::size_t from = 0;
    if (!inComment) {
      from = line.find("/*");
      if (from == std::string::npos) continue;
      inComment = true;
      comment.clear();
      from += 2;
    }
    const std::size_t end = line.find("*/", from);
    std::string& into = continued != nullptr ? continued->comment : comment;
    into += '\n';
    into += line.substr(from, end == std::string::npos ? std::string::npos : end - from);
    if (end != std::string::npos) {
      inComment = false;
      commentJustEnded = continued == nullptr && line.find_first_not_of(" \t", end + 2) == std::string::npos;
      continued = nullptr;
    }
  }
  return parsed;
}

// The names the component's configuration chain compares a name with that no
// level takes, as a query and as a value.
std::set<std::string> ConfigNamesTested(const Declared& c) {
  std::set<std::string> names;
  void* handle = c.create(nullptr, nullptr, 0);
  SetConfigNameObserver([](void* context, const char* name) { static_cast<std::set<std::string>*>(context)->insert(name); },
                        &names);
  for (const char* probe : {"NoSuchSettingAnywhere", "NoSuchSettingAnywhere=1"}) {
    void* argv[2] = {const_cast<char*>(probe), nullptr};
    int lens[2] = {0, 0};
    c.doMethod(handle, c.describe().configMethod, 1, argv, lens, nullptr);
  }
  SetConfigNameObserver(nullptr, nullptr);
  c.destroy(handle);
  return names;
}

// The type words a property's comment may start with, by the table's kind.
std::set<std::string> PropertyTypes(char kind) {
  switch (kind) {
    case 'i': return {"int"};
    case 'o': return {"bool"};
    case 's': return {"string", "text"};
    case 'b': return {"bytes"};
    case 'l': return {"int64"};
    case 'p': return {"pointer"};
  }
  return {};
}

// The type words an event argument may carry, by its signature letter.
std::set<std::string> ArgumentTypes(char letter) {
  switch (letter) {
    case 'i': return {"int", "bool"};
    case 's': return {"string", "text"};
    case 'b': return {"bytes"};
    case 'L': return {"int64&"};
    case 'I': return {"int&", "bool&"};
    case 'S': return {"string&", "text&"};
  }
  return {};
}

std::string FirstWord(const std::string& text) {
  std::istringstream in(text);
  std::string word;
  in >> word;
  while (!word.empty() && (word.back() == ',' || word.back() == ':' || word.back() == ';')) word.pop_back();
  return word;
}

class ComponentHeader : public ::testing::TestWithParam<Declared> {
 protected:
  void SetUp() override {
    const auto& headers = AllHeaders().ofComponent;
    const auto found = headers.find(GetParam().name);
    ASSERT_NE(found, headers.end()) << "velquor.h includes no header that declares " << GetParam().name;
    path_ = found->second;
    header_ = Parse(path_, GetParam().name);
    desc_ = &GetParam().describe();
  }

  std::string path_;
  ParsedHeader header_;
  const ComponentDescription* desc_ = nullptr;
};

TEST_P(ComponentHeader, DefinesTheNumbersOfTheTables) {
  std::set<int> properties, methods, events;
  for (const auto& p : desc_->properties) {
    properties.insert(p.number);
    EXPECT_EQ(header_.properties.count(p.number), 1u) << path_ << ": no #define of property " << p.number << " "
                                                      << p.name;
  }
  for (const auto& m : desc_->methods) {
    methods.insert(m.number);
    EXPECT_EQ(header_.methods.count(m.number), 1u) << path_ << ": no #define of method " << m.number << " " << m.name;
  }
  methods.insert(desc_->configMethod);
  EXPECT_EQ(header_.methods.count(desc_->configMethod), 1u) << path_ << ": no #define of the Config method";
  for (const auto& e : desc_->events) {
    events.insert(e.id);
    EXPECT_EQ(header_.events.count(e.id), 1u) << path_ << ": no #define of event " << e.id << " " << e.name;
  }
  for (const auto& [number, d] : header_.properties) {
    EXPECT_EQ(properties.count(number), 1u) << path_ << ":" << d.line << ": " << d.constant << " is no property";
  }
  for (const auto& [number, d] : header_.methods) {
    EXPECT_EQ(methods.count(number), 1u) << path_ << ":" << d.line << ": " << d.constant << " is no method";
  }
  for (const auto& [number, d] : header_.events) {
    EXPECT_EQ(events.count(number), 1u) << path_ << ":" << d.line << ": " << d.constant << " is no event";
  }
}

TEST_P(ComponentHeader, DocumentsEveryNumberAndCode) {
  for (const auto& p : desc_->properties) {
    const auto found = header_.properties.find(p.number);
    if (found == header_.properties.end()) continue;  // reported by DefinesTheNumbersOfTheTables
    const Define& d = found->second;
    if (!d.blockTag.empty()) continue;  // the shared block documents it
    if (d.comment.empty()) {
      ADD_FAILURE() << path_ << ":" << d.line << ": " << d.constant << " has no comment";
      continue;
    }
    EXPECT_EQ(PropertyTypes(p.kind).count(FirstWord(d.comment)), 1u)
        << path_ << ":" << d.line << ": " << d.constant << " is of kind '" << p.kind << "'";
    EXPECT_NE(d.comment.find(':'), std::string::npos)
        << path_ << ":" << d.line << ": " << d.constant << " says no more than its type (\"type, default: meaning\")";
    const bool saysReadOnly = d.comment.find("read only") != std::string::npos;
    EXPECT_EQ(saysReadOnly, !p.writable) << path_ << ":" << d.line << ": " << d.constant << " is "
                                         << (p.writable ? "writable" : "read only");
  }
  static const std::regex kSignature("^\\s*\\(");
  for (const auto& [number, d] : header_.methods) {
    EXPECT_TRUE(std::regex_search(d.comment, kSignature))
        << path_ << ":" << d.line << ": " << d.constant << " does not start with its arguments in parentheses";
  }
  for (const auto& code : header_.codes) {
    EXPECT_FALSE(code.comment.empty()) << path_ << ":" << code.line << ": " << code.constant << " has no comment";
  }
  static const std::regex kArguments("^\\s*\\(([^)]*)\\)");
  for (const auto& e : desc_->events) {
    const auto found = header_.events.find(e.id);
    if (found == header_.events.end()) continue;
    const Define& d = found->second;
    std::smatch m;
    if (!std::regex_search(d.comment, m, kArguments)) {
      ADD_FAILURE() << path_ << ":" << d.line << ": " << d.constant
                    << " does not start with its arguments in parentheses";
      continue;
    }
    std::vector<std::string> arguments;
    std::istringstream list(m[1].str());
    for (std::string argument; std::getline(list, argument, ',');) {
      if (argument.find_first_not_of(" \n*") != std::string::npos) arguments.push_back(argument);
    }
    const std::string signature = e.signature;
    if (arguments.size() != signature.size()) {
      ADD_FAILURE() << path_ << ":" << d.line << ": " << d.constant << " has " << signature.size() << " arguments";
      continue;
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      EXPECT_EQ(ArgumentTypes(signature[i]).count(FirstWord(arguments[i])), 1u)
          << path_ << ":" << d.line << ": argument " << i + 1 << " of " << d.constant << " (\"" << arguments[i]
          << "\") is of kind '" << signature[i] << "'";
    }
  }
}

// The Objective-C class of the component (headers/Velquor<Comp>.h and the
// member lists it includes from headers/) passes each method at least as
// many arguments as the method takes: the component refuses a shorter call. A
// class's method rows are X(result, name, VELQUOR_<COMP>_METHOD_<NAME>,
// argument kinds...), NONE for no argument; shared lists spell the component
// as ##COMP##.
TEST_P(ComponentHeader, BindingClassPassesEveryArgument) {
  std::string text = ReadFile(kBindingHeaders + "Velquor" + GetParam().name + ".h");
  if (text.empty()) return;  // the component has no class
  static const std::regex kLocalInclude("#(?:include|import) \"(Velquor\\w+\\.h)\"");
  const std::string own = text;
  for (std::sregex_iterator it(own.begin(), own.end(), kLocalInclude), end; it != end; ++it) {
    if ((*it)[1] != "VelquorBinding.h") text += ReadFile(kBindingHeaders + (*it)[1].str());
  }
  std::map<std::string, int> takes;  // constant -> the arguments of its method
  for (const auto& [number, d] : header_.methods) {
    for (const MemberDescription& m : desc_->methods) {
      if (m.number == number) takes[d.constant] = m.arguments;
    }
  }
  const std::string comp = Upper(GetParam().name);
  static const std::regex kRow("X\\(\\s*\\w+\\s*,\\s*\\w+\\s*,\\s*VELQUOR_(\\w+?|##COMP##)_METHOD_(\\w+)\\s*((?:,\\s*\\w+\\s*)*)\\)");
  int rows = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), kRow), end; it != end; ++it) {
    const std::string owner = (*it)[1];
    if (owner != comp && owner != "##COMP##") continue;
    const std::string constant = "VELQUOR_" + comp + "_METHOD_" + (*it)[2].str();
    const std::string kinds = (*it)[3];
    int passed = static_cast<int>(std::count(kinds.begin(), kinds.end(), ','));
    if (kinds.find("NONE") != std::string::npos) passed = 0;
    ++rows;
    const auto found = takes.find(constant);
    if (found == takes.end()) continue;  // not a method of this component: the member-number tests say so
    EXPECT_GE(passed, found->second) << "Velquor" << GetParam().name << ": " << constant;
  }
  EXPECT_GT(rows, 0) << "no method rows read from Velquor" << GetParam().name << ".h";
}

TEST_P(ComponentHeader, ListsEveryConfigName) {
  std::set<std::string> written = QuotedNames(header_.text);
  static const std::regex kTagRef("\\[([^\\]\\n]+)\\]");
  for (std::sregex_iterator it(header_.text.begin(), header_.text.end(), kTagRef), end; it != end; ++it) {
    const auto block = AllHeaders().blocks.find((*it)[1]);
    if (block != AllHeaders().blocks.end()) written.insert(block->second.begin(), block->second.end());
  }
  const std::set<std::string> tested = ConfigNamesTested(GetParam());
  EXPECT_FALSE(tested.empty());
  for (const std::string& name : tested) {
    EXPECT_EQ(written.count(name), 1u) << path_ << " lists no Config name \"" << name << "\"";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryComponent, ComponentHeader, ::testing::ValuesIn(kDeclared),
                         [](const ::testing::TestParamInfo<Declared>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velquor
