/*
 * Starts a FreeType library whose allocations, resizes and frees all go through the budget.
 * FreeType keeps a pointer to the memory record, and shutdown frees through it, so the budget must
 * outlive this object.
 */
#include "preview/freetype_library.h"

#include FT_MODULE_H

namespace glyphary {

FreetypeLibrary::FreetypeLibrary(PreviewMemory& budget) {
  m_memory.user = &budget;
  m_memory.alloc = [](FT_Memory m, long size) { return PreviewMemory::allocate(*static_cast<PreviewMemory*>(m->user), size); };
  m_memory.free = [](FT_Memory m, void* block) { PreviewMemory::release(*static_cast<PreviewMemory*>(m->user), block); };
  m_memory.realloc = [](FT_Memory m, long, long size, void* block) {
    return PreviewMemory::reallocate(*static_cast<PreviewMemory*>(m->user), block, size);
  };
  if (FT_New_Library(&m_memory, &m_library) != 0) {
    m_library = nullptr;
    return;
  }
  // FT_New_Library registers no modules, so fonts could not be opened without this; properties
  // come after, as they apply to registered modules.
  FT_Add_Default_Modules(m_library);
  FT_Set_Default_Properties(m_library);
}

FreetypeLibrary::~FreetypeLibrary() {
  if (m_library) FT_Done_Library(m_library);
}

}  // namespace glyphary
