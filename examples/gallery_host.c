/* A host that imports every scene of the example filter twice, as an EMF and as a placeable
 * WMF, into a folder: gallery FOLDER. */
#include <stdio.h>
#include <string.h>

#include "metaink/binding.h"
#include "metaink/driver.h"
#include "metaink/host.h"
#include "metaink/setup.h"
#include "scenes_filter.h"

/* Mode 0 puts the emulation layer in front of the library's own driver, as filters attach. */
enum { kThroughTheLayer = 0 };

/* A setup record whose profile asks for output kind `kind`, with a picture's background colour
 * painted behind it, and the scene's own settings. */
static uint64_t setup_for(const char* folder, int kind, const char* settings) {
  char profile[512];
  FILE* file;
  snprintf(profile, sizeof profile, "%s/gallery.ini", folder);
  file = fopen(profile, "w");
  if (file == NULL) return 0;
  fprintf(file, "[duder]\nDriver=duder.%d\nBackground Rect=1\n%s", kind,
          settings != NULL ? settings : "");
  fclose(file);
  return CreateSetup(0, profile, NULL, NULL);
}

/* Imports one scene into FOLDER/NAME.EXTENSION; 0 on success. */
static int import(const char* folder, const NamedScene* scene, int kind, const char* extension) {
  char output[512];
  HostRecord host;
  BindingContext* ctx;
  uint64_t setup = setup_for(folder, kind, scene_settings(scene->name));
  int status;
  if (setup == 0) return 1;
  snprintf(output, sizeof output, "%s/%s.%s", folder, scene->name, extension);
  memset(&host, 0, sizeof host);
  ctx = C_OpenCGI();
  status = C_Init(ctx, output, "", kThroughTheLayer, setup, &host);
  if (status == 0) {
    int32_t errors = 0, overflow = 0;
    uint32_t first = 0;
    scene->draw(ctx);
    /* The driver's first error, if the picture raised any. */
    CInqErrorStack(ctx, &errors, &first, &overflow);
    if (errors > 0) status = (int)(first & 0xFFFF);
  }
  C_Term(ctx);
  C_CloseCGI(ctx);
  DestroySetup(setup);
  if (status != 0) fprintf(stderr, "gallery: %s: error %d\n", output, status);
  return status != 0;
}

int main(int argc, char** argv) {
  const char* folder = argc > 1 ? argv[1] : "out";
  const NamedScene* scene;
  int failures = 0;
  for (scene = kScenes; scene->name != NULL; ++scene) {
    failures += import(folder, scene, SETUP_OUTPUT_EMF, "emf");
    failures += import(folder, scene, SETUP_OUTPUT_PLACEABLE_WMF, "wmf");
    printf("%s/%s.emf, %s/%s.wmf\n", folder, scene->name, folder, scene->name);
  }
  {
    char profile[512];
    snprintf(profile, sizeof profile, "%s/gallery.ini", folder);
    remove(profile);
  }
  return failures != 0;
}
