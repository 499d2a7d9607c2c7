/*
 * Hands out the installed table services, or a neutral set while the installed pointer is null.
 */
#include "RVTableServices.h"

IRVTableServices::~IRVTableServices() = default;

namespace {
IRVTableServices GNeutral;
IRVTableServices* GInstalled = nullptr;
}  // namespace

IRVTableServices& RVTableServices() { return GInstalled ? *GInstalled : GNeutral; }

void RVSetTableServices(IRVTableServices* Services) { GInstalled = Services; }
