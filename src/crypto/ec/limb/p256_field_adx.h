// Placeholder until the mulx/adx field lands.
#pragma once
