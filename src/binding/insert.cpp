// Embedded objects: the INSERT OBJECT elements, and the import of the object through the filter
// of its format when the driver does not draw such objects itself.
//
// The import loads the filter library of the object's format from this library's directory
// (its name made from the format, or the format named by the file-type library), and lets it
// draw into the same driver: the filter attaches a context of its own through a host record of
// kind HOST_KIND_EMBEDDED that carries this context's entry, so that with the emulation layer in
// front it re-uses the layer's state, and the layer maps the embedded picture onto the
// placement. A window of an open file is read through an I/O procedure that confines the filter
// to that window. Every failure is silent: the outer picture goes on as it was.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "binding/element_io.h"
#include "binding/insert.h"
#include "binding/layer.h"
#include "binding/raw.h"
#include "metaink/filter.h"
#include "platform/export.h"
#include "platform/modules.h"
#include "platform/platform.h"

using namespace metaink::binding;
namespace el = metaink::element;
namespace p = metaink::platform;

namespace {

constexpr el::Code kInsertObject = 1054;
constexpr el::Code kInsertOleObject = 1055;
constexpr el::Code kInsertObject3D = 1254;

constexpr std::size_t kCapInsertObject = 34;
constexpr std::size_t kCapOleFile = 99;
constexpr std::size_t kCapOleWindow = 100;
constexpr std::uint32_t kNative = 0xFFFFFFFFu;

// The object description sent in the element: 264 bytes, the name field 252 of them.
constexpr std::size_t kDescriptionSize = 264;
constexpr std::size_t kDescNameAt = 12;
constexpr std::size_t kDescNameField = 252;
constexpr std::size_t kDescFileAt = 8;
constexpr std::size_t kDescLengthAt = 16;
constexpr std::size_t kDescOffsetAt = 20;

// A reference of INSERT OLE OBJECT: 268 bytes.
constexpr std::size_t kReferenceSize = 268;
constexpr std::size_t kRefNameAt = 4;
constexpr std::size_t kRefKindAt = 264;
constexpr std::size_t kRefRemoveAt = 266;

// The presentation of a linked object is a metafile (format 26).
constexpr std::uint16_t kMetafileType = 0x1A00;
constexpr std::uint16_t kPresentationFile = 1;
constexpr std::uint16_t kPresentationWindow = 2;

// Beyond this depth a file that embeds itself (or a ring of files) is not imported again.
constexpr int kMaxImportDepth = 32;
thread_local int import_depth = 0;

// Notices to the host around a nested import.
constexpr std::int32_t kNoticeImportBegins = -7;
constexpr std::int32_t kNoticeImportEnds = -8;
constexpr std::uint32_t kSetupEscapeOpenProcedure = 81;

// Format ids and their three-letter codes; the filter of id i is prefix + code + "2.flt".
struct Format {
  std::uint8_t id;
  const char* code;
};
constexpr Format kFormats[] = {
    {2, "cgm"},   {4, "ddf"},   {5, "drw"},   {6, "dsf"},   {7, "dwg"},   {8, "dxf"},
    {9, "fmv"},   {10, "gal"},  {11, "gdf"},  {12, "gem"},  {13, "hg2"},  {14, "hg3"},
    {15, "hgl"},  {16, "igs"},  {17, "met"},  {18, "nap"},  {19, "pct"},  {20, "pdf"},
    {21, "pic"},  {22, "pif"},  {23, "psi"},  {24, "ps_"},  {25, "rnd"},  {26, "wmf"},
    {27, "wpg"},  {33, "sat"},  {97, "bmp"},  {98, "gif"},  {99, "gp4"},  {100, "img"},
    {101, "jpg"}, {102, "pcd"}, {103, "pcx"}, {104, "png"}, {105, "ras"}, {106, "tga"},
    {107, "tif"}, {108, "xbm"}, {109, "xpm"}, {110, "xwd"}, {111, "psd"}, {225, "flw"},
    {226, "hgw"}, {227, "ppt"}, {228, "sh2"}, {229, "sh3"},
};

const char* class_prefix(std::uint8_t id) {
  if (id >= 225 && id <= 229) return "vp";
  if (id >= 97 && id <= 117) return "vb";
  return "vl";
}

// A zero-terminated name within its field of `size` bytes.
std::string_view bounded(const char* field, std::size_t size) {
  return {field, strnlen(field, size)};
}

}  // namespace

namespace metaink::binding {

// The directory of this library's own file followed by `name`.
std::string module_path(std::string_view name) {
  const std::string self = p::module_file_name();
  const auto cut = self.find_last_of(self.find('\\') != std::string::npos ? '\\' : '/');
  std::string path = cut == std::string::npos ? std::string() : self.substr(0, cut + 1);
  path += name;
  return path;
}

// The filter library of a type code, or nothing when the format is not known.
bool import_filter_name(std::uint16_t type, std::string& out) {
  const auto id = static_cast<std::uint8_t>(type >> 8);
  for (const Format& f : kFormats) {
    if (f.id != id) continue;
    out = module_path(std::string(class_prefix(id)) + f.code + "2.flt");
    return true;
  }
  out = module_path("");
  return false;
}

// The window of an outer file that a nested filter reads: positions in 64 bits, so that no
// start and length can wrap.
struct ImportSource {
  VlsFile* file = nullptr;
  std::int64_t start = 0;
  std::int64_t end = 0;
};

std::int64_t import_stream_callback(std::uint64_t handle, std::uint32_t operation, void* buffer,
                                    std::uint32_t count) {
  auto* source = reinterpret_cast<ImportSource*>(handle);
  constexpr std::int64_t kMaxSeek = 0x7FFFFFFF;
  // Every seek of the outer file is from its start, whatever kind of file it is.
  const auto seek_to = [&](std::int64_t at) {
    return at >= 0 && at <= kMaxSeek &&
           vlsSeek(source->file, static_cast<std::int32_t>(at), 0) == at;
  };
  switch (operation) {
    case VLS_IO_OPEN:
      return source != nullptr && seek_to(source->start) ? static_cast<std::int64_t>(handle) : 0;
    case VLS_IO_READ: {
      if (source == nullptr || buffer == nullptr) return 0;
      const std::int64_t at = vlsSeek(source->file, 0, 1);
      if (at < source->start || at >= source->end) return 0;
      const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(count, source->end - at));
      return std::max(vlsRead(source->file, buffer, n), 0);
    }
    case VLS_IO_SEEK: {
      if (source == nullptr || buffer == nullptr) return 0;
      const std::int64_t distance = load<std::int32_t>(buffer);
      std::int64_t target = 0;
      if (count == 0) {
        target = source->start + distance;
      } else if (count == 1) {
        target = vlsSeek(source->file, 0, 1) + distance;
      } else if (count == 2) {
        target = source->end + distance;
      } else {
        return 0;
      }
      // A refused seek leaves the position alone.
      if (target < source->start || target > source->end || !seek_to(target)) return -1;
      return target - source->start;
    }
    case VLS_IO_CLOSE:
      return source != nullptr && seek_to(source->end) ? 0 : 1;
    case VLS_IO_ATTRIBUTES:
      if (buffer == nullptr) return 0;
      return p::file_attributes(static_cast<const char16_t*>(buffer));
    case VLS_IO_DELETE:
      if (buffer == nullptr) return 0;
      return p::file_delete(static_cast<const char16_t*>(buffer)) ? 1 : 0;
    default:
      return 0;
  }
}

namespace {

// The format named by the file-type library, and its filter.
bool detect_file_type(const char* name, ImportSource* source, std::string& out) {
  out.clear();
  void* library = p::library_open(module_path("vlstype.dll"));
  if (library == nullptr) return false;
  auto* get_type =
      reinterpret_cast<FilterGetFileType>(p::library_symbol(library, "VLSGetFileType"));
  std::uint16_t type = CGI_FILE_TYPE_DETECT;
  if (get_type != nullptr)
    type = get_type(reinterpret_cast<std::uint64_t>(library), name,
                    reinterpret_cast<std::uint64_t>(source),
                    source ? import_stream_callback : nullptr);
  p::library_close(library);
  return type != CGI_FILE_TYPE_DETECT && import_filter_name(type, out);
}

template <typename F>
F symbol(void* library, const char* name) {
  return reinterpret_cast<F>(p::library_symbol(library, name));
}

void notify(const Context& c, std::int32_t id) {
  if (c.host_callback != nullptr) c.host_callback(c.host_context, 0, id, 0, 0, 0, nullptr);
}

void run_filter(Context& c, void* library, const char* name, ImportSource* source) {
  auto create = symbol<FilterCreateSetup>(library, "CreateSetup");
  if (create == nullptr) return;
  const SetupSnapshot kept = driver_setup_snapshot();
  const std::uint64_t setup = create(0, 0, 0, 0);
  if (setup == 0) {
    driver_setup_restore(kept);
    return;
  }
  static const char kEmpty[] = "";
  HostRecord host{};
  host.kind = HOST_KIND_EMBEDDED;
  host.callback_context = c.host_context;
  host.callback = c.host_callback;
  host.long_entry = c.long_entry;
  FilterImportBlock block{};
  block.setup = setup;
  block.driver_handle = c.driver_handle;
  block.empty[0] = block.empty[1] = block.empty[2] = kEmpty;
  block.host = &host;
  block.source = reinterpret_cast<std::uint64_t>(source);
  notify(c, kNoticeImportBegins);
  if (source != nullptr) {
    if (auto escape = symbol<FilterEscapeSetup>(library, "EscapeSetup"))
      escape(setup, kSetupEscapeOpenProcedure, sizeof(VlsIOProc),
             reinterpret_cast<void*>(&import_stream_callback), nullptr, 0);
  }
  if (auto import = symbol<FilterImportFile>(library, "ImportFile")) {
    ++import_depth;
    import(0, 0, 0, source ? nullptr : name, &block);
    --import_depth;
  }
  notify(c, kNoticeImportEnds);
  if (auto destroy = symbol<FilterDestroySetup>(library, "DestroySetup")) destroy(setup);
  driver_setup_restore(kept);
}

}  // namespace

void import_object(Context& c, const CgiInsertRecord& object) {
  if (capability(c, kCapInsertObject) != 0 || import_depth >= kMaxImportDepth) return;
  if (object.kind != CGI_INSERT_FILE && object.kind != CGI_INSERT_WINDOW) return;
  ImportSource window;
  ImportSource* source = nullptr;
  std::string name;
  if (object.kind == CGI_INSERT_WINDOW) {
    window.file = object.u.window.file;
    window.start = object.u.window.offset;
    window.end = window.start + std::int64_t{object.u.window.length};
    source = &window;
  } else {
    name = bounded(object.u.file.name, CGI_INSERT_NAME_SIZE);
  }
  std::string filter;
  const bool found = object.file_type != CGI_FILE_TYPE_DETECT
                         ? import_filter_name(object.file_type, filter)
                         : detect_file_type(name.c_str(), source, filter);
  if (!found) return;
  void* library = p::library_open(filter);
  if (library == nullptr) return;
  run_filter(c, library, name.c_str(), source);
  p::library_close(library);
}

}  // namespace metaink::binding

namespace {

// The 264-byte description of kinds 1 and 2 as the element carries it.
std::array<std::uint8_t, kDescriptionSize> description(const CgiInsertRecord& object) {
  std::array<std::uint8_t, kDescriptionSize> d{};
  store<std::uint16_t>(d.data(), object.kind);
  store<std::uint16_t>(d.data() + 2, object.file_type);
  if (object.kind == CGI_INSERT_FILE) {
    const std::string_view name = bounded(object.u.file.name, CGI_INSERT_NAME_SIZE);
    const std::size_t n = std::min(name.size(), kDescNameField - 1);
    store<std::uint32_t>(d.data() + kDescFileAt, static_cast<std::uint32_t>(n));
    std::memcpy(d.data() + kDescNameAt, name.data(), n);
  } else {
    store<std::uint64_t>(d.data() + kDescFileAt,
                         reinterpret_cast<std::uint64_t>(object.u.window.file));
    store<std::uint32_t>(d.data() + kDescLengthAt, object.u.window.length);
    store<std::uint32_t>(d.data() + kDescOffsetAt, object.u.window.offset);
  }
  return d;
}

template <typename Corners>
std::uint16_t insert(BindingContext* ctx, el::Code code, const Corners& corners,
                     const CgiInsertRecord* object) {
  if (!usable(ctx) || object == nullptr) return usable(ctx) ? 0 : kErrorNoDriver;
  const bool described = object->kind == CGI_INSERT_FILE || object->kind == CGI_INSERT_WINDOW;
  const auto d = described ? description(*object) : std::array<std::uint8_t, kDescriptionSize>{};
  const std::uint16_t status =
      described ? send(
                      ctx, code, corners, align(8),
                      [&d](Context& c) { c.slots.bytes(c, kDescriptionSize, d.data()); }, align(8))
                : send(ctx, code, corners, align(8));
  import_object(*ctx, *object);
  return status;
}

void put_reference(std::uint8_t* out, const CgiFileReference& r) {
  const std::string_view name = bounded(r.name, CGI_INSERT_NAME_SIZE);
  store<std::uint32_t>(out, static_cast<std::uint32_t>(name.size()));
  std::memcpy(out + kRefNameAt, name.data(),
              std::min<std::size_t>(name.size(), CGI_INSERT_NAME_SIZE - 1));
  store<std::uint16_t>(out + kRefKindAt, r.kind);
  out[kRefRemoveAt] = r.remove;
}

}  // namespace

METAINK_EXPORT uint16_t C_InsertObject(BindingContext* ctx, const CgiPoint* corners,
                                       const CgiInsertRecord* object) {
  return insert(ctx, kInsertObject, points(2, corners), object);
}

METAINK_EXPORT uint16_t C_InsertObject3D(BindingContext* ctx, const CgiPoint3* corners,
                                         const CgiInsertRecord* object) {
  return insert(ctx, kInsertObject3D, points3(2, corners), object);
}

METAINK_EXPORT void C_InsertOleObject(BindingContext* ctx, const CgiPoint* corners,
                                      const CgiOleObject* object) {
  if (!usable(ctx) || object == nullptr) return;
  Context& c = *ctx;
  const bool native =
      capability(c, kCapOleFile) == kNative ||
      (capability(c, kCapOleWindow) == kNative && object->object.kind == kPresentationWindow);
  if (native) {
    std::array<std::uint8_t, 2 * kReferenceSize> refs{};
    put_reference(refs.data(), object->object);
    put_reference(refs.data() + kReferenceSize, object->presentation);
    send(
        ctx, kInsertOleObject, points(2, corners), align(8),
        [&refs](Context& w) { w.slots.bytes(w, 2 * kReferenceSize, refs.data()); }, align(8));
    return;
  }
  const CgiFileReference& shown = object->presentation;
  CgiInsertRecord record{};
  record.kind = CGI_INSERT_FILE;
  record.file_type = shown.kind == kPresentationFile || shown.kind == kPresentationWindow
                         ? kMetafileType
                         : CGI_FILE_TYPE_DETECT;
  record.u.file.unused = shown.name_length;
  // The whole name of the reference fits the record's field.
  std::memcpy(record.u.file.name, shown.name, CGI_INSERT_NAME_SIZE);
  record.u.file.name[CGI_INSERT_NAME_SIZE - 1] = 0;
  send(ctx, el::kBeginGroup, index(0), points(2, corners));
  C_InsertObject(ctx, corners, &record);
  send(ctx, el::kEndGroup);
  for (const CgiFileReference* r : {&object->object, &object->presentation}) {
    const std::string_view name = bounded(r->name, CGI_INSERT_NAME_SIZE);
    if (r->remove != 0 && !name.empty()) p::file_delete(p::utf8_to_utf16(name));
  }
}
