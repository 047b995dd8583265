#include "preview/face_list.h"

namespace glyphary {

std::uint32_t FaceList::add(std::vector<NamedFace> faces) {
  for (NamedFace& face : faces) {
    m_bytes += sizeof(NamedFace) + face.ps.capacity();
    m_faces.push_back(std::move(face));
  }
  m_starts.push_back(static_cast<std::uint32_t>(m_faces.size()));
  m_bytes += sizeof(std::uint32_t);
  return static_cast<std::uint32_t>(m_starts.size() - 2);
}

void FaceList::append(std::uint32_t face) {
  m_order.push_back(face);
  m_bytes += sizeof(std::uint32_t);
}

std::optional<NamedFace> FaceList::find(std::string_view ps) const {
  // Faces are held in order of first mention, so the first match is the first in file order.
  for (const NamedFace& face : m_faces)
    if (face.ps == ps) return face;
  return std::nullopt;
}

std::vector<std::string> FaceList::listed() const {
  std::vector<std::string> out;
  for (std::uint32_t face : m_order)
    for (std::uint32_t i = m_starts[face]; i < m_starts[face + 1]; ++i)
      if (m_faces[i].listed) out.push_back(m_faces[i].ps);
  return out;
}

}  // namespace glyphary
