import { platform, type Platform } from '../host/bridge';

/** The host's platform; fixed for the page's lifetime, so no state is needed. */
export function usePlatform(): Platform {
  return platform();
}
