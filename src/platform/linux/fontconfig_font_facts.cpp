/*
 * Answers questions about installed fonts by combining fontconfig's lists with what FreeType reads
 * from the font file. Each query takes the mutex, gets the current private configuration, lists or
 * matches patterns in it, and copies the results out before the lock is released. The
 * configuration is rebuilt when a text snapshot of its sources differs from the one it was built
 * from. For a single face, the names come from the pattern, while weight, slant and the Han test
 * come from the opened file.
 */
#include "platform/linux/fontconfig_font_facts.h"

#include <dirent.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <sys/stat.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <unordered_set>

#include "platform/linux/fontconfig_font_manager.h"

namespace glyphary {
namespace {

const FcChar8* bytes(const std::string& text) { return reinterpret_cast<const FcChar8*>(text.c_str()); }

struct PatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
struct ObjectSetDeleter {
  void operator()(FcObjectSet* set) const { FcObjectSetDestroy(set); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;
using FontSet = std::unique_ptr<FcFontSet, FontSetDeleter>;
using ObjectSet = std::unique_ptr<FcObjectSet, ObjectSetDeleter>;

// Values are numbered from 0 and the first index without a match ends the list. The strings belong
// to the pattern, so they are copied.
std::vector<std::string> strings_of(FcPattern* pattern, const char* object) {
  std::vector<std::string> out;
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(pattern, object, i, &value) == FcResultMatch; ++i)
    out.emplace_back(reinterpret_cast<const char*>(value));
  return out;
}

std::optional<std::string> string_of(FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(value));
}

// What the private configuration is built from: the session folder's change time and entries,
// and the files of this process's own fonts (in the process's current configuration).
std::string font_sources(const std::string& session_folder, std::vector<std::string>& process_files) {
  std::string sources = session_folder + '\n';
  struct stat info {};
  if (!session_folder.empty() && ::stat(session_folder.c_str(), &info) == 0) {
    // The change time goes in to the nanosecond, so two changes within one second can still give
    // different snapshots.
    sources += std::to_string(info.st_mtim.tv_sec) + '.' + std::to_string(info.st_mtim.tv_nsec) + '\n';
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(session_folder.c_str())) {
      while (dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
      ::closedir(dir);
    }
    // readdir promises no order; sorted, the same entries give the same text and cause no rebuild.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) sources += name + '\n';
  }
  // A zero byte cannot occur in a file name, so it cleanly divides folder entries from the
  // process's files.
  sources += '\0';
  if (FcFontSet* set = FcConfigGetFonts(nullptr, FcSetApplication)) {
    for (int i = 0; i < set->nfont; ++i)
      if (auto file = string_of(set->fonts[i], FC_FILE)) process_files.push_back(*file);
  }
  for (const std::string& file : process_files) sources += file + '\n';
  return sources;
}

// "zh_CN.UTF-8" becomes "zh-cn": the part from the first '.' or '@' is cut, then the rest is
// lowercased with '_' turned into '-'. "C.UTF-8" is cut to "c" and gives an empty tag.
std::string language_tag(std::string name) {
  name = name.substr(0, name.find_first_of(".@"));
  for (char& c : name) c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name == "c" || name == "posix" ? std::string() : name;
}

// One library per lookup, freed on scope exit. A face must be closed before its library goes,
// since FT_Done_FreeType destroys the faces still open in it.
struct FreeTypeLibrary {
  FreeTypeLibrary() {
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  }
  ~FreeTypeLibrary() {
    if (library) FT_Done_FreeType(library);
  }
  FT_Library library = nullptr;
};

// Asks twice: with no buffer FreeType only reports the table's length, then the second call fills
// a buffer of that size. Empty when the face has no such table or it cannot be read.
std::vector<unsigned char> os2_table(FT_Face face) {
  FT_ULong length = 0;
  if (FT_Load_Sfnt_Table(face, TTAG_OS2, 0, nullptr, &length) != 0 || length == 0) return {};
  std::vector<unsigned char> table(length);
  if (FT_Load_Sfnt_Table(face, TTAG_OS2, 0, table.data(), &length) != 0) return {};
  table.resize(length);
  return table;
}

// A named instance takes the weight it is named for: its wght coordinate, rounded halves up; a
// coordinate of 0 or less reads as 400. Nothing for a face that is not a named instance or has no
// weight axis.
std::optional<std::uint16_t> instance_weight(FT_Library library, FT_Face face) {
  // FreeType keeps the named instance, counted from 1, in the bits above the low 16, with 0 for
  // none. An index of 0x30000 is instance 3 of face 0, read from namedstyle[2] below.
  const FT_Long instance = face->face_index >> 16;
  if (instance <= 0 || !FT_HAS_MULTIPLE_MASTERS(face)) return std::nullopt;
  FT_MM_Var* variation = nullptr;
  if (FT_Get_MM_Var(face, &variation) != 0) return std::nullopt;
  std::optional<std::uint16_t> weight;
  if (static_cast<FT_ULong>(instance) <= variation->num_namedstyles) {
    std::optional<FT_UInt> axis;
    for (FT_UInt i = 0; i < variation->num_axis; ++i)
      if (variation->axis[i].tag == FT_MAKE_TAG('w', 'g', 'h', 't')) axis = i;
    if (axis) {
      const FT_Fixed coordinate = variation->namedstyle[instance - 1].coords[*axis];
      // Coordinates are 16.16 fixed point: 45875200 / 65536 is 700. Adding 0.5 before the floor
      // turns 350.5 into 351.
      const long rounded = static_cast<long>(std::floor(static_cast<double>(coordinate) / 65536.0 + 0.5));
      // Capped before the cast, so a large coordinate cannot wrap round to a small weight.
      weight = rounded <= 0 ? 400 : static_cast<std::uint16_t>(std::min(rounded, 65535L));
    }
  }
  // The variation data is freed on the one path out after it was obtained, so no return may be
  // added between the two.
  FT_Done_MM_Var(library, variation);
  return weight;
}

// The facts of one listed or matched face; the file's own facts stay at their defaults when
// FreeType cannot open it.
CdrFontInfo read_font_info(FcPattern* pattern) {
  // The names are filled in first, so a file that cannot be opened still yields them.
  CdrFontInfo info;
  FamilyNames names =
      pick_family_names(strings_of(pattern, FC_FAMILY), strings_of(pattern, FC_FAMILYLANG), user_language_tags());
  info.family = std::move(names.family);
  info.family_zh = std::move(names.family_zh);

  auto file = string_of(pattern, FC_FILE);
  int index = 0;
  // Stays 0, the file's first face, when the pattern has no index. The value may also carry a
  // named instance in its upper bits, which FT_New_Face takes as it is.
  FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
  FreeTypeLibrary freetype;
  FT_Face face = nullptr;
  if (!file || !freetype.library || FT_New_Face(freetype.library, file->c_str(), index, &face) != 0) return info;
  Os2Facts os2 = os2_facts(os2_table(face));
  // The OS/2 table is shared by all instances of a variable font, so an instance's own coordinate
  // goes first.
  info.weight = instance_weight(freetype.library, face).value_or(os2.weight);
  info.italic = os2.italic;
  // Glyph index 0 means the face lacks the character; this one Han character decides for the whole
  // face.
  info.has_han = FT_Get_Char_Index(face, 0x4E2D) != 0;
  FT_Done_Face(face);
  return info;
}

}  // namespace

std::vector<std::string> user_language_tags() {
  std::vector<std::string> tags;
  // Skips empty tags and repeats, so a language keeps its first, most wanted place.
  auto add = [&tags](const std::string& name) {
    std::string tag = language_tag(name);
    if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
  };
  if (const char* list = std::getenv("LANGUAGE")) {
    std::string text = list;
    // "zh_CN:en" gives "zh_CN" and then "en". Stepping past the last entry makes `start` greater
    // than the size, which ends the loop; an empty entry between two colons adds nothing.
    for (std::size_t start = 0; start <= text.size();) {
      std::size_t end = text.find(':', start);
      if (end == std::string::npos) end = text.size();
      add(text.substr(start, end - start));
      start = end + 1;
    }
  }
  // The first variable that is set and not empty ends the search even when it adds no tag: with
  // LC_ALL=C, LANG is not looked at.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) {
      add(value);
      break;
    }
  }
  return tags;
}

// With languages {"en", "zh-cn"} and user languages {"zh-cn"}, `family` is the first name and
// `family_zh` the second. Tags must be equal as a whole. No families gives two empty names.
FamilyNames pick_family_names(const std::vector<std::string>& families, const std::vector<std::string>& languages,
                              const std::vector<std::string>& user_languages) {
  FamilyNames names;
  if (families.empty()) return names;
  auto in_language = [&](const std::string& tag) -> const std::string* {
    // Bounded by the shorter list, so a name without a language is not matched here, though the
    // first name can still serve as the fallback.
    for (std::size_t i = 0; i < families.size() && i < languages.size(); ++i)
      if (languages[i] == tag) return &families[i];
    return nullptr;
  };
  const std::string* english = in_language("en");
  names.family = english ? *english : families.front();
  names.family_zh = names.family;
  for (const std::string& tag : user_languages) {
    if (const std::string* localized = in_language(tag)) {
      names.family_zh = *localized;
      break;
    }
  }
  return names;
}

Os2Facts os2_facts(const std::vector<unsigned char>& table) {
  Os2Facts facts;
  // Bytes 0x02 0xBC make 0x02BC, which is 700. Reads two bytes unchecked, so each use tests the
  // size first: offset 4 needs 6 bytes, offset 62 needs 64.
  auto u16 = [&table](std::size_t at) { return static_cast<std::uint16_t>(table[at] << 8 | table[at + 1]); };
  if (table.size() >= 6) facts.weight = u16(4);
  if (table.size() >= 64) facts.italic = (u16(62) & 0x0201) != 0;
  return facts;
}

// Takes no lock, so no query may still be running when the object is destroyed.
FontconfigFontFacts::~FontconfigFontFacts() {
  if (m_config) FcConfigDestroy(m_config);
}

std::uint64_t FontconfigFontFacts::builds() {
  std::lock_guard lock(m_mutex);
  return m_builds;
}

// The pointer holds only until a later call rebuilds and destroys the old configuration, so
// callers keep the mutex for as long as they use it. Null only when nothing was ever built and
// loading fails now.
_FcConfig* FontconfigFontFacts::config() {
  // A session folder that is not ours holds no font of ours.
  const std::string folder = open_session_font_folder(false) ? session_font_folder() : std::string();
  std::vector<std::string> process_files;
  std::string sources = font_sources(folder, process_files);
  if (m_config && sources == m_sources) return m_config;
  FcConfig* fresh = FcInitLoadConfigAndFonts();
  // On failure the old configuration keeps serving. `m_sources` is left as it was, so the next
  // query tries again.
  if (!fresh) return m_config;
  // The session include may not have existed when the system's configuration was read.
  struct stat info {};
  if (!folder.empty() && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    FcConfigAppFontAddDir(fresh, bytes(folder));
  // A fresh configuration knows nothing of the fonts added to the process's current one, so they
  // are added again here.
  for (const std::string& file : process_files) FcConfigAppFontAddFile(fresh, bytes(file));
  // The old one is destroyed only once its replacement is complete.
  if (m_config) FcConfigDestroy(m_config);
  m_config = fresh;
  m_sources = std::move(sources);
  ++m_builds;
  return m_config;
}

// Nothing means the fonts could not be listed; an empty list means that no font has a PostScript
// name.
std::optional<std::vector<std::string>> FontconfigFontFacts::postscript_names() {
  std::lock_guard lock(m_mutex);
  FcConfig* fonts = config();
  if (!fonts) return std::nullopt;
  // An empty pattern sets no condition, so every font is listed.
  Pattern all(FcPatternCreate());
  ObjectSet objects(FcObjectSetBuild(FC_POSTSCRIPT_NAME, nullptr));
  if (!all || !objects) return std::nullopt;
  FontSet listed(FcFontList(fonts, all.get(), objects.get()));
  if (!listed) return std::nullopt;
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  for (int i = 0; i < listed->nfont; ++i) {
    auto name = string_of(listed->fonts[i], FC_POSTSCRIPT_NAME);
    // Several faces can share a name; the first occurrence is kept and the order of the list
    // stays.
    if (name && !name->empty() && seen.insert(*name).second) names.push_back(std::move(*name));
  }
  return names;
}

std::optional<CdrFontInfo> FontconfigFontFacts::face_named(const std::string& ps) {
  // A C string would end at the zero byte and ask for a shorter name.
  if (ps.empty() || ps.find('\0') != std::string::npos) return std::nullopt;
  std::lock_guard lock(m_mutex);
  FcConfig* fonts = config();
  if (!fonts) return std::nullopt;
  // A list, not a match: a match always answers, with a fallback face when the name is unknown.
  Pattern wanted(FcPatternCreate());
  // read_font_info sees only the properties asked for here, so whatever it reads from the pattern
  // must be in this list.
  ObjectSet objects(FcObjectSetBuild(FC_POSTSCRIPT_NAME, FC_FAMILY, FC_FAMILYLANG, FC_FILE, FC_INDEX, nullptr));
  if (!wanted || !objects || !FcPatternAddString(wanted.get(), FC_POSTSCRIPT_NAME, bytes(ps))) return std::nullopt;
  FontSet listed(FcFontList(fonts, wanted.get(), objects.get()));
  if (!listed) return std::nullopt;
  for (int i = 0; i < listed->nfont; ++i)
    if (string_of(listed->fonts[i], FC_POSTSCRIPT_NAME) == ps) return read_font_info(listed->fonts[i]);
  return std::nullopt;
}

// Unlike face_named this is a best match: an unknown family is answered with the nearest face,
// whose own names are in the result.
std::optional<CdrFontInfo> FontconfigFontFacts::face_of_family(const std::string& family, const std::string& style) {
  if (family.find('\0') != std::string::npos || style.find('\0') != std::string::npos) return std::nullopt;
  std::lock_guard lock(m_mutex);
  FcConfig* fonts = config();
  if (!fonts) return std::nullopt;
  Pattern wanted(FcPatternCreate());
  if (!wanted || !FcPatternAddString(wanted.get(), FC_FAMILY, bytes(family))) return std::nullopt;
  if (!style.empty() && !FcPatternAddString(wanted.get(), FC_STYLE, bytes(style))) return std::nullopt;
  // FcFontMatch expects both steps first, in this order: the configuration's rules, then defaults
  // for whatever is still unset.
  if (!FcConfigSubstitute(fonts, wanted.get(), FcMatchPattern)) return std::nullopt;
  FcDefaultSubstitute(wanted.get());
  FcResult result = FcResultNoMatch;
  Pattern matched(FcFontMatch(fonts, wanted.get(), &result));
  if (!matched) return std::nullopt;
  return read_font_info(matched.get());
}

}  // namespace glyphary
