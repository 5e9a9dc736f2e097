/* The gallery's scenes, as an import filter would send them: one call per
 * element. Each theme has its file: scenes_shapes.c, scenes_fills.c,
 * scenes_text.c, scenes_structure.c and scenes_3d.c. */
#include "scenes_filter.h"

#include <string.h>

/* Ties each scene's name to the function that draws it, and keeps apart from that a small table of
   profile lines for scenes that need them. The two tables share nothing but the name's spelling,
   so a renamed scene must be changed in both. The extern declaration gives no length, so a loop
   over this table has to stop at the last entry, and new scenes go before it. */
const NamedScene kScenes[] = {{"corners", scene_corners},
                              {"lines", scene_lines},
                              {"polygons", scene_polygons},
                              {"background", scene_background},
                              {"curves", scene_curves},
                              {"image", scene_image},
                              {"text", scene_text},
                              {"gradients", scene_gradients},
                              {"effects", scene_effects},
                              {"line_ends", scene_line_ends},
                              {"figures", scene_figures},
                              {"markers", scene_markers},
                              {"turned_images", scene_turned_images},
                              {"regions", scene_regions},
                              {"transformations", scene_transformations},
                              {"holes", scene_holes},
                              {"hatches", scene_hatches},
                              {"patterns", scene_patterns},
                              {"segments", scene_segments},
                              {"warp", scene_warp},
                              {"warped_fills", scene_warped_fills},
                              {"block_text", scene_block_text},
                              {"path_text", scene_path_text},
                              {"embedded", scene_embedded},
                              {"fitted", scene_fitted},
                              {"solids", scene_solids},
                              {"surface", scene_surface},
                              {0, 0}};

/* Exact lines draw line ends, caps, joins and wide dashes as the picture asks.
 */
static const struct {
  /* Must match the name in kScenes exactly, case included; otherwise the lookup gives null, as for
     a scene without settings. */
  const char* scene;
  const char* settings;
} kSceneSettings[] = {{"line_ends", "Line Mode=120\n"}};

/* Returns a string literal, which the caller must neither change nor free: "line_ends" gives "Line
   Mode=120\n", "lines" gives null. The name itself must not be null, since it goes straight to
   strcmp. */
const char* scene_settings(const char* name) {
  size_t i;
  /* The bound comes from the array's size, so this table needs no null entry at its end; one would
     reach strcmp. */
  for (i = 0; i < sizeof kSceneSettings / sizeof kSceneSettings[0]; ++i)
    if (strcmp(kSceneSettings[i].scene, name) == 0) return kSceneSettings[i].settings;
  return NULL;
}
