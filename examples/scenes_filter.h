/* A filter's side of an import: each scene describes one picture to a binding
 * context that a host has attached to a driver, from BEGIN METAFILE to END
 * METAFILE. */
#ifndef METAINK_EXAMPLE_SCENES_FILTER_H
#define METAINK_EXAMPLE_SCENES_FILTER_H

#include "metaink/binding.h"

typedef void (*Scene)(BindingContext* ctx);

typedef struct NamedScene {
  const char* name; /* the gallery's file name, without extension */
  Scene draw;
} NamedScene;

/* The scenes, ending in an entry whose name is null. */
extern const NamedScene kScenes[];

/* The scenes, by theme. */
void scene_corners(BindingContext* ctx); /* scenes_shapes.c */
void scene_lines(BindingContext* ctx);
void scene_polygons(BindingContext* ctx);
void scene_background(BindingContext* ctx);
void scene_curves(BindingContext* ctx);
void scene_line_ends(BindingContext* ctx);
void scene_figures(BindingContext* ctx);
void scene_markers(BindingContext* ctx);
void scene_holes(BindingContext* ctx);
void scene_regions(BindingContext* ctx);
void scene_image(BindingContext* ctx); /* scenes_fills.c */
void scene_gradients(BindingContext* ctx);
void scene_hatches(BindingContext* ctx);
void scene_patterns(BindingContext* ctx);
void scene_turned_images(BindingContext* ctx);
void scene_text(BindingContext* ctx); /* scenes_text.c */
void scene_block_text(BindingContext* ctx);
void scene_path_text(BindingContext* ctx);
void scene_effects(BindingContext* ctx); /* scenes_structure.c */
void scene_transformations(BindingContext* ctx);
void scene_segments(BindingContext* ctx);
void scene_warp(BindingContext* ctx);
void scene_warped_fills(BindingContext* ctx); /* scenes_warped.c */
void scene_embedded(BindingContext* ctx);
void scene_fitted(BindingContext* ctx); /* scenes_3d.c */
void scene_solids(BindingContext* ctx);
void scene_surface(BindingContext* ctx);

/* The profile lines ("Key=value\n" each) that the scene of that name asks the
 * host for, or null. */
const char* scene_settings(const char* name);

#endif
