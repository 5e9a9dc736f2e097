// Attaching drivers and the life of a context, seen from a recording driver.
#include <gtest/gtest.h>

#include "binding/layer.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "binding/context.h"
#include "metaink/binding.h"
#include "platform/modules.h"
#include "platform/platform.h"
#include "support/recording_driver.h"

namespace metaink::test {
namespace {

// These values hold before any driver is attached. Other tests build on them, such as the 16-bit
// integer VDC that makes 32767 the far corner of a default extent.
TEST(Lifetime, FreshContextHasTheDocumentedDefaults) {
  BindingContext* ctx = C_OpenCGI();
  ASSERT_NE(ctx, nullptr);
  const auto& p = ctx->precision;
  EXPECT_EQ(p.integer, 16);
  EXPECT_EQ(p.real_form, 1);
  EXPECT_EQ(p.index, 16);
  EXPECT_EQ(p.colour, 8);
  EXPECT_EQ(p.colour_index, 16);
  EXPECT_EQ(p.vdc_type, 0);
  EXPECT_EQ(p.vdc_integer, 16);
  EXPECT_EQ(ctx->scaling.x_scale, 1.0);
  EXPECT_EQ(ctx->character_coding, 4u);
  EXPECT_EQ(ctx->record_size, 32767u);
  void** table = C_GetGDSFAddr(ctx);
  // The table is indexed by fixed numbers, so a function that moves to another entry breaks
  // callers even when all names stay the same. Entry 0 is empty.
  EXPECT_EQ(table[336], reinterpret_cast<void*>(&C_Init));
  EXPECT_EQ(table[96], reinterpret_cast<void*>(&CLine));
  EXPECT_EQ(table[3], reinterpret_cast<void*>(&CTile));
  EXPECT_EQ(table[0], nullptr);
  C_CloseCGI(ctx);
}

#if defined(METAINK_SHARED_LIBRARY)
// The element calls that binding.h declares, by name: every function whose first parameter is
// the context.
std::set<std::string> declared_element_calls() {
  // A header that cannot be opened gives an empty text and so an empty set, which the caller
  // catches by demanding more than 300 names.
  std::ifstream in(METAINK_BINDING_HEADER);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Block comments go first, so that a mention of the context type in prose is not taken for a
  // declaration. An unclosed comment is erased up to the end of the text.
  for (std::size_t open = text.find("/*"); open != std::string::npos;
       open = text.find("/*", open)) {
    const std::size_t close = text.find("*/", open + 2);
    text.erase(open, close == std::string::npos ? std::string::npos : close + 2 - open);
  }
  // The cast is needed because the character functions are undefined for negative values, which a
  // plain char may hold.
  const auto space = [](char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; };
  const auto word = [](char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_';
  };
  const std::string context = "BindingContext";
  std::set<std::string> names;
  // Each occurrence of the type name is checked on both sides. A star must follow and an opening
  // parenthesis must come before, with white space ignored, and the word in front of that
  // parenthesis is the function. CLine(BindingContext* ctx, ...) gives CLine, while a context
  // after a comma is passed over.
  for (std::size_t at = text.find(context); at != std::string::npos;
       at = text.find(context, at + 1)) {
    std::size_t after = at + context.size();
    while (after < text.size() && space(text[after])) ++after;
    std::size_t before = at;
    while (before > 0 && space(text[before - 1])) --before;
    if (after >= text.size() || text[after] != '*' || before == 0 || text[before - 1] != '(')
      continue;
    std::size_t end = before - 1;
    while (end > 0 && space(text[end - 1])) --end;
    std::size_t begin = end;
    while (begin > 0 && word(text[begin - 1])) --begin;
    // The word is empty when something else stands before the parenthesis, as in the function
    // pointer (*call)(BindingContext*), where it is another parenthesis.
    if (begin < end) names.insert(text.substr(begin, end - begin));
  }
  return names;
}

// Through the shared library, as a filter sees it: the table holds exactly the exported element
// calls, each once by its own address, except the few that filters reach only by name.
TEST(Lifetime, FunctionTableHoldsEveryExportedElementCall) {
  // The table and the symbols it is compared with must come from this one loaded library, since
  // the test compares plain addresses.
  void* library = platform::library_open(METAINK_SHARED_LIBRARY);
  ASSERT_NE(library, nullptr);
  auto* open =
      reinterpret_cast<BindingContext* (*)()>(platform::library_symbol(library, "C_OpenCGI"));
  auto* table_of = reinterpret_cast<void** (*)(BindingContext*)>(
      platform::library_symbol(library, "C_GetGDSFAddr"));
  auto* close = reinterpret_cast<uint16_t (*)(BindingContext*)>(
      platform::library_symbol(library, "C_CloseCGI"));
  // These pointers are called right away, so a symbol that was not found has to end the test here.
  ASSERT_TRUE(open && table_of && close);
  BindingContext* ctx = open();
  ASSERT_NE(ctx, nullptr);
  void** table = table_of(ctx);
  // The set drops order and repeats. The empty entries collapse into a single null, which is then
  // removed.
  std::set<void*> in_table(table, table + binding::kGdsfEntries);
  in_table.erase(nullptr);

  // Exported calls that must not appear in the table. A new element call belongs either in the
  // table or in this list, or the loop below fails.
  const std::set<std::string> by_name_only = {
      "C_GetGDSFAddr",         "C_InqCGIDefault",   "C_InqCurPosition",  "CConnEdge",
      "CSetCharHtSpecMode",    "CSetSymbolLibList", "C_SetColrReversal", "C_SetLineCapAttr",
      "C_SetLineEndStyleAttr", "_cmessage"};
  std::set<std::string> names = declared_element_calls();
  ASSERT_GT(names.size(), 300u);
  names.insert("C_InqCGIVersion");  // the one entry without a context, shared with the filters
  std::set<void*> declared;
  // Checks the direction from names to table: an address must be present unless its name is listed
  // as reached by name only. The addresses are gathered for the opposite check that follows.
  for (const std::string& name : names) {
    void* address = platform::library_symbol(library, name.c_str());
    ASSERT_NE(address, nullptr) << name;
    declared.insert(address);
    if (by_name_only.count(name) == 0)
      EXPECT_EQ(in_table.count(address), 1u) << name << " is missing from the table";
    else
      EXPECT_EQ(in_table.count(address), 0u) << name << " is in the table";
  }
  // The opposite direction: an entry whose address belongs to no declared name is an error as
  // well.
  for (void* address : in_table) EXPECT_EQ(declared.count(address), 1u) << address;
  // A few numbers that filters rely on.
  const std::pair<int, const char*> numbered[] = {{96, "CLine"},
                                                  {318, "CApplData"},
                                                  {319, "CApplData_DataChart"},
                                                  {336, "C_Init"},
                                                  {354, "C_InsertObject"},
                                                  {355, "C_InsertObject3D"},
                                                  {356, "C_InsertOleObject"},
                                                  {380, "C_SetSilEdgeMode"}};
  // The sets above say nothing about positions, so these entries are compared by their number.
  for (const auto& [number, name] : numbered)
    EXPECT_EQ(table[number], platform::library_symbol(library, name)) << number;
  close(ctx);
  // The library stays loaded: its process-wide blocks live as long as the process, as a
  // host's would.
}
#endif

TEST(Lifetime, OpenFailsCleanlyWhenAnyAllocationFails) {
  // Each of the first three allocations fails in turn. Opening must notice it and return null,
  // which also means that it makes at least three of them.
  for (std::uint64_t nth = 1; nth <= 3; ++nth) {
    platform::fail_allocation_at(nth);
    BindingContext* ctx = C_OpenCGI();
    // Zero ends the forced failure before the result is checked, so it cannot spill into later
    // code.
    platform::fail_allocation_at(0);
    EXPECT_EQ(ctx, nullptr) << nth;
  }
}

TEST(Lifetime, LongEntryDriverGetsVersionOpenAndThirtyTwoBitRecords) {
  Attached a;
  ASSERT_EQ(a.init_status, 0);
  EXPECT_EQ(a.driver->operations, (std::vector<std::int16_t>{DRIVER_OP_VERSION, DRIVER_OP_OPEN}));
  EXPECT_EQ(a.driver->opened.context, a.ctx);
  // The same 32767 that a fresh context has as its record size.
  EXPECT_EQ(a.driver->opened.reply_size, 32767u);
  ASSERT_EQ(C_OpenDevice(a.ctx, "pic"), 0);
  const auto r = a.read_last();
  EXPECT_EQ(r.code(), element::kBeginMetafile);
  EXPECT_EQ(r.driver_handle(), a.driver->instance);  // the handle given back at open
  // Reading a string advances the reader, so it is done on a copy of the constant one.
  auto reader = r;
  EXPECT_EQ(reader.string(), "pic");
}

TEST(Lifetime, ModeZeroWithoutALayerAttachesTheDriverDirectly) {
  // The layer services are shared by the whole process. They are emptied for this test and put
  // back at its end, and the checks in between are EXPECTs, so a failed one still reaches the
  // restore.
  const binding::LayerServices saved = binding::layer_services();
  binding::layer_services() = {};
  RecordingDriver& d = fresh_recorder();
  HostRecord host = d.host(true);
  BindingContext* ctx = C_OpenCGI();
  // The fourth argument is the mode, 0 here and 1 in the other direct calls of C_Init. With no
  // layer to go through, the driver's own entry must receive the calls.
  EXPECT_EQ(C_Init(ctx, "out", "", 0, 0, &host), 0);
  EXPECT_EQ(C_CloseDevice(ctx), 0);
  // The end of the metafile is the single element sent, so one record shows that it arrived once
  // and directly.
  EXPECT_EQ(d.elements.size(), 1u);
  C_Term(ctx);
  EXPECT_EQ(d.operations.back(), DRIVER_OP_CLOSE);
  C_CloseCGI(ctx);
  binding::layer_services() = saved;
}

TEST(Lifetime, ShortEntryDriverOfAnOldVersionGetsSixteenBitRecords) {
  Attached a(false);
  ASSERT_EQ(a.init_status, 0);
  C_OpenDevice(a.ctx, "ab");
  EXPECT_EQ(a.last().protocol, element::Protocol::k16);
  // Eight bytes of header, then four for the two-character string.
  EXPECT_EQ(a.last().bytes.size(), 8u + 2 + 2);
}

TEST(Lifetime, ShortEntryOfANewVersionHandsOverItsLongEntry) {
  Attached a(false, DRIVER_VERSION_LONG_LAST);
  ASSERT_EQ(a.init_status, 0);
  // The version has to be asked first, because the answer decides whether the driver is asked for
  // its long entry. The open comes last, when the entry to use is known.
  EXPECT_EQ(a.driver->operations,
            (std::vector<std::int16_t>{DRIVER_OP_VERSION, DRIVER_OP_LONG_ENTRY, DRIVER_OP_OPEN}));
  C_CloseDevice(a.ctx);
  EXPECT_EQ(a.last().protocol, element::Protocol::k32);
}

// After C_Term the context is as new: each driver's version chooses the protocol again, in
// either direction, and a version past the 32-bit range finds the 16-bit one of a fresh context.
TEST(Lifetime, AReattachedContextSpeaksEachDriversProtocol) {
  struct Attachment {
    bool long_entry;
    std::uint32_t version;
    element::Protocol wanted;
  };
  // The order covers a change from 32 to 16 bits, one back to 32, and one to 16 again with a
  // different high version.
  const Attachment attachments[] = {
      {true, DRIVER_VERSION_LONG_LAST, element::Protocol::k32},
      {false, 0x1000000, element::Protocol::k16},
      {true, DRIVER_VERSION_LONG_LAST, element::Protocol::k32},
      {false, 0x3000000, element::Protocol::k16},
  };
  // One recorder and one context serve all the attachments, so a protocol left over from the
  // previous round would show in the next.
  RecordingDriver& d = fresh_recorder();
  BindingContext* ctx = C_OpenCGI();
  const CgiPoint line[2] = {{cgi_i16(1), cgi_i16(2)}, {cgi_i16(30), cgi_i16(40)}};
  for (const Attachment& a : attachments) {
    d.version = a.version;
    HostRecord host = d.host(a.long_entry);
    ASSERT_EQ(C_Init(ctx, "out", "", 1, 0, &host), 0) << a.version;
    // The recorder is not cleared between rounds, so the line is recognised by the growth of the
    // list by one.
    const std::size_t before = d.elements.size();
    CLine(ctx, 2, line);
    ASSERT_EQ(d.elements.size(), before + 1) << a.version;
    EXPECT_EQ(d.elements.back().protocol, a.wanted) << a.version;
    element::RecordReader r = d.elements.back().reader();
    EXPECT_EQ(r.code(), element::kPolyline);
    // The header length differs by protocol as well, so this would reveal a record labelled with
    // one form but laid out in the other.
    EXPECT_EQ(r.header(), a.wanted == element::Protocol::k32 ? 24u : 8u);
    r.point();
    const auto second = r.point();
    EXPECT_EQ(second.x, 30);
    EXPECT_EQ(second.y, 40);
    // Only the driver is detached here. The context itself stays open for the next round and is
    // closed after the loop.
    EXPECT_EQ(C_Term(ctx), 0);
  }
  C_CloseCGI(ctx);
}

TEST(Lifetime, CapabilityDefaultsPrecedeTheDriversOpen) {
  Attached a;
  ASSERT_NE(a.ctx->capabilities, nullptr);
  EXPECT_EQ(a.ctx->capabilities[0], 200u);
  EXPECT_EQ(a.ctx->capabilities[75], 0xE000003Eu);
  // All bits set is a value of its own, distinct from 0. Entry 5 below shows that zero is used as
  // well.
  for (int entry : {1, 2, 3, 4, 58}) EXPECT_EQ(a.ctx->capabilities[entry], 0xFFFFFFFFu) << entry;
  EXPECT_EQ(a.ctx->capabilities[5], 0u);
  EXPECT_EQ(a.ctx->capability_flags[49], 1);
}

TEST(Lifetime, NoUsableEntryGivesTwentyAndElementsTouchNothing) {
  struct Case {
    const char* why;
    HostRecord host;
    const char* driver;
  };
  RecordingDriver& d = fresh_recorder();
  HostRecord long_only = d.host(true);
  d.version = 0x1000000;  // asks for the 16-bit form, which a long entry cannot carry
  // Three ways to end without an entry: the named library does not load, there is nothing to fall
  // back on, or the driver answers with a version that its entry cannot serve.
  const Case cases[] = {
      {"missing library", {}, "no-such-driver.drv"},
      {"no entry and no built-in driver", {}, ""},
      {"16-bit version behind a long entry", long_only, ""},
  };
  const DriverShortEntry builtin = binding::builtin_driver();
  for (const Case& c : cases) {
    BindingContext* ctx = C_OpenCGI();
    // C_Init takes a pointer to a host record that it may write to, while the cases are constant,
    // so each round works on a copy.
    HostRecord host = c.host;
    // An empty driver name could otherwise be served by the built-in driver. It is taken away only
    // around C_Init and put back at once, since the setting is shared by the process.
    binding::builtin_driver() = nullptr;
    EXPECT_EQ(C_Init(ctx, "out", c.driver, 1, 0, &host), 20) << c.why;
    binding::builtin_driver() = builtin;
    EXPECT_EQ(C_CloseDevice(ctx), 20) << c.why;
    // Calls without a driver report 20 but do not count as the context's first error.
    EXPECT_EQ(ctx->first_error, 0) << c.why;
    EXPECT_EQ(C_Term(ctx), 0) << c.why;
    C_CloseCGI(ctx);
  }
  EXPECT_TRUE(d.elements.empty());
}

TEST(Lifetime, TermClosesTheDriverOnceAndLaterElementsReturnTwenty) {
  Attached a;
  EXPECT_EQ(C_Term(a.ctx), 0);
  EXPECT_EQ(a.driver->operations.back(), DRIVER_OP_CLOSE);
  // Counted after the first C_Term, so neither an element call nor a second C_Term may reach the
  // driver again. The second C_Term still returns 0.
  const std::size_t operations = a.driver->operations.size();
  EXPECT_EQ(C_CloseDevice(a.ctx), 20);
  EXPECT_EQ(C_Term(a.ctx), 0);
  EXPECT_EQ(a.driver->operations.size(), operations);
}

TEST(Lifetime, PathsEndInOneBackslashUnlessTheyEndInAColon) {
  BindingContext* ctx = C_OpenCGI();
  EXPECT_STREQ(_cspaths(ctx, "C:", "C:\\dir", "C:\\dir\\"), "C:\\dir\\");
  EXPECT_STREQ(ctx->driver_directory, "C:");
  EXPECT_STREQ(ctx->second_path, "C:\\dir\\");
  const std::string long_dir(300, 'd');
  _cspaths(ctx, long_dir.c_str(), "", "");
  // A path too long for its field leaves the field empty. It is not cut, which would name a
  // different directory.
  EXPECT_STREQ(ctx->driver_directory, "");
  C_CloseCGI(ctx);
}

TEST(Lifetime, PopErrorStackGivesTheFirstErrorOnceUnderThirtyTwoBits) {
  Attached a;
  // Only the end of the metafile fails. The driver is set to succeed again before the next call,
  // which must not disturb the stored error.
  a.driver->element_status = 7;
  C_CloseDevice(a.ctx);
  a.driver->element_status = 0;
  C_OpenDevice(a.ctx, "x");
  std::int32_t count = -1;
  std::uint32_t entries[2] = {};
  CPopErrorStack(a.ctx, 2, &count, entries);
  EXPECT_EQ(count, 1);
  // The status sits in the low 16 bits and the code of the failing element in the high 16.
  EXPECT_EQ(entries[0], 7u | (std::uint32_t{element::kEndMetafile} << 16));
  // Reading the error also removes it, so the second call finds nothing.
  CPopErrorStack(a.ctx, 2, &count, entries);
  EXPECT_EQ(count, 0);
}

TEST(Lifetime, DefaultsComeFromTheIniFileNamedAfterTheLibrary) {
  // Beside the library, under the very name its profile has in the filter-data directory.
  std::string path = platform::module_file_name();
  // Keeps the last separator, so the profile name can be appended directly. Without a separator
  // npos + 1 wraps to 0 and the bare name remains.
  path.resize(path.find_last_of("/\\") + 1);
  path += platform::module_profile_name();
  {
    // The inner block closes the stream, which writes the text out before the inquiry reads it.
    std::ofstream out(path);
    out << "[Setup]\nDriver=EMF\n";
  }
  char buffer[8] = {};
  // Section and key are found regardless of case, and the file's value wins over the default WMF.
  // The result counts the characters without the terminator.
  EXPECT_EQ(C_InqCGIDefault("setup", "DRIVER", "WMF", buffer, sizeof buffer), 3u);
  EXPECT_STREQ(buffer, "EMF");
  // A missing key yields the default, cut to the 7 characters that fit in 8 bytes with the
  // terminator. The returned 7 is the copied length, not the full one.
  EXPECT_EQ(C_InqCGIDefault("setup", "missing", "a-long-default", buffer, sizeof buffer), 7u);
  EXPECT_STREQ(buffer, "a-long-");
  // A file left behind would supply defaults to whatever runs later in the same folder.
  std::remove(path.c_str());
}

TEST(Lifetime, MessagesReachTheHostWithTheirIds) {
  // Static, because a lambda that serves as a plain function pointer cannot capture local
  // variables.
  static std::int32_t seen_id;
  static std::uint32_t seen_kind;
  RecordingDriver& d = fresh_recorder();
  HostRecord host = d.host(true);
  host.callback = [](std::uint64_t, std::uint32_t kind, std::int32_t id, std::uint32_t,
                     std::uint32_t, std::uint32_t, void*) -> std::uint32_t {
    seen_kind = kind;
    seen_id = id;
    return 5;
  };
  BindingContext* ctx = C_OpenCGI();
  C_Init(ctx, "o", "", 1, 0, &host);
  // Message 301 reaches the host as id 23 of kind 1, and the host's answer comes back unchanged.
  // Message 49156 below becomes id 18.
  EXPECT_EQ(_cmessage(ctx, 301, nullptr), 5u);
  EXPECT_EQ(seen_id, 23);
  EXPECT_EQ(seen_kind, 1u);
  _cmessage(ctx, 49156, nullptr);
  EXPECT_EQ(seen_id, 18);
  C_Term(ctx);
  C_CloseCGI(ctx);
}

// A filter's abort query counts only once the host confirms it, as the driver's own queries do:
// the answer is the confirmation's.
TEST(Lifetime, AnAbortQueryIsConfirmedBeforeItCounts) {
  struct Call {
    std::uint32_t kind;
    std::int32_t id;
  };
  static std::vector<Call> calls;
  static std::uint32_t confirmation;
  RecordingDriver& d = fresh_recorder();
  HostRecord host = d.host(true);
  host.callback = [](std::uint64_t, std::uint32_t kind, std::int32_t id, std::uint32_t,
                     std::uint32_t, std::uint32_t, void*) -> std::uint32_t {
    calls.push_back({kind, id});
    // The first question is always answered with 1, so any difference in the final result can come
    // only from the confirmation, which is of kind 2.
    return kind == 2 ? confirmation : 1;
  };
  BindingContext* ctx = C_OpenCGI();
  C_Init(ctx, "o", "", 1, 0, &host);
  // With 0 the host first agrees and then declines, so the result must be 0. With 1 both answers
  // agree.
  for (const std::uint32_t answer : {0u, 1u}) {
    calls.clear();
    confirmation = answer;
    EXPECT_EQ(_cmessage(ctx, 49153, nullptr), answer);
    ASSERT_EQ(calls.size(), 2u);
    // Message 49153 is passed on as kind 0 with id 0, and only then follows the confirmation with
    // id 61. Both are recorded in the order of arrival.
    EXPECT_EQ(calls[0].kind, 0u);
    EXPECT_EQ(calls[0].id, 0);
    EXPECT_EQ(calls[1].kind, 2u);
    EXPECT_EQ(calls[1].id, 61);
  }
  // Any other message is asked once.
  calls.clear();
  EXPECT_EQ(_cmessage(ctx, 301, nullptr), 1u);
  EXPECT_EQ(calls.size(), 1u);
  C_Term(ctx);
  C_CloseCGI(ctx);
}

}  // namespace
}  // namespace metaink::test
