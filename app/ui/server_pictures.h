#pragma once
// The kit's pictures come from the maker's server: an address is the server's (or an
// absolute one), and the request carries the token only to the server itself. Set once per
// run by the entry, before any picture loads.

void pmTakePicturesFromServer();
