// The lists' public surface.
export { useIsMobile, createIsMobile, MOBILE_QUERY } from './entities/useIsMobile';
export type { IsMobile } from './entities/useIsMobile';
