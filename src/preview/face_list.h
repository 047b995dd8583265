#pragma once
// The faces of one font file in the catalogue's order. A collection may list one face many times
// (its offset list repeats an offset): that face's names are held once and the list refers to
// them, so a file of a hundred thousand repeated offsets costs four bytes an entry.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "preview/named_face.h"

namespace glyphary {

class FaceList {
 public:
  // Holds the named faces of a face not met before; answers its number for `append`.
  std::uint32_t add(std::vector<NamedFace> faces);
  // The next entry of the file's offset list is the face numbered `face`.
  void append(std::uint32_t face);

  // The face named `ps`, listed or not, first in file order.
  std::optional<NamedFace> find(std::string_view ps) const;
  // The PostScript names the catalogue lists, in file order, repeats included.
  std::vector<std::string> listed() const;
  // About what the list holds in memory.
  std::size_t bytes() const { return m_bytes; }

 private:
  std::vector<NamedFace> m_faces;           // each face's names together, faces in order of first mention
  std::vector<std::uint32_t> m_starts{0};   // face f's names are m_faces[m_starts[f], m_starts[f + 1])
  std::vector<std::uint32_t> m_order;       // the file's offset list, by face number
  std::size_t m_bytes = sizeof(FaceList);
};

}  // namespace glyphary
