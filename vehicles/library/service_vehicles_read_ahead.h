// Reading an airplane's service vehicles ahead of the page that places them. The service
// arrangement page of the first airplane shown in a run otherwise reads every vehicle of the
// arrangement from the library while the user waits for the pages; later airplanes find most of
// them in the object repository.
#pragma once

class CSODefDataAirplane;

// Loads into the object repository every library vehicle the airplane's own service arrangement
// places, and the units of the combinations among them. A vehicle that does not load is left to the
// page to tell, as when nothing was read ahead; user (GUID) units travel with the arrangement and are
// not read here.
void ReadServiceVehiclesAhead(const CSODefDataAirplane& airplane);
