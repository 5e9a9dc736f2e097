// The element handlers of the drawn geometry: conics, the GDP curves and rounded rectangle, and
// the non-uniform splines; the protection regions. Each reads its record, brings its points to
// device units and draws through the device output slots; a record too short for what it states
// draws nothing.
#pragma once

#include "driver/handlers.h"

namespace metaink::driver {

void dd_circle(Driver& d, const Element& e);
void dd_arc3(Driver& d, const Element& e);
void dd_arc3_close(Driver& d, const Element& e);
void dd_arc_centre(Driver& d, const Element& e);
void dd_arc_centre_close(Driver& d, const Element& e);
void dd_ellipse(Driver& d, const Element& e);
void dd_elliptical_arc(Driver& d, const Element& e);
void dd_elliptical_arc_close(Driver& d, const Element& e);

void dd_gdp(Driver& d, const Element& e);
void dd_polymarker(Driver& d, const Element& e);
void dd_nub(Driver& d, const Element& e);
void dd_nurb(Driver& d, const Element& e);

// BEGIN and END PROTECTION REGION, PROTECTION REGION INDICATOR.
void dd_begin_prot_region(Driver& d, const Element& e);
void dd_end_prot_region(Driver& d, const Element& e);
void dd_prot_region_indicator(Driver& d, const Element& e);

}  // namespace metaink::driver
