/** The maker's profile page, a setting of the build (VITE_CONTACT_URL). */
export const CONTACT_URL: string = (import.meta.env.VITE_CONTACT_URL as string | undefined) ?? 'https://x.com/quillon';
